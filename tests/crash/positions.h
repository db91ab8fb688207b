// The two positions the saver writes in turn: the texts of the two start
// positions, so that both are valid 40-character position texts.
#pragma once

const char *const savedPositions[2] = {
    "0011111112111021302121123122031113213321",
    "0012101120214011021213112321431111213122",
};

// The text the saver writes as its save number n (counted over all its runs).
inline const char *positionForSave(unsigned long n) { return savedPositions[n % 2]; }
