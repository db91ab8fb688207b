// A file replaced atomically under a lock, so that a reader sees either the
// old or the new file and two programs writing at once lose neither's change.
// Plain POSIX and std:: only.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>

namespace winapi {

// A file as it was found.
struct FileContent {
    enum State { Missing, Read, NotRegular, TooLarge, Failed } state = Missing;
    std::string bytes;
    struct stat info {};
    int error = 0;  // errno, when Failed
};

// The file's bytes, up to limit of them: a larger file is TooLarge and read
// no further. Only a regular file is opened, and without waiting, so a FIFO
// or a device in its place never blocks nor notices the reader.
FileContent readFile(const std::string &path, size_t limit);

// Makes the folders of the absolute path below its first `existing`
// characters (which must name a folder already), 0700. Links in the path
// are followed as replaceFile follows them. What root makes in a folder of
// another user's is given to that user and the folder's group.
int makeFolders(const std::string &path, size_t existing);

struct AtomicFile {
    // Where the file is found, an absolute path; a symlink (or a chain of
    // them), in its name or its folders, is followed and its target
    // replaced, but only where the link's owner is this process's user,
    // root, or the owner of what it leads to (EACCES otherwise).
    std::string path;
    // Temporary files go beside the target as PREFIX<pid>-<random>.tmp, a
    // name no user picks and no program foresees; the leftovers of writers
    // that died are removed.
    std::string temporaryPrefix;
    // The most bytes read of the old file; a larger one is set aside as one
    // that could not be read.
    size_t readLimit;
};

// The new content, made from the old: the bytes, and whether the old file is
// kept aside (under a dated name, never replacing another file) before the
// new one takes its place.
struct Replacement {
    std::string bytes;
    bool setAside = false;
};

// Under a lock on the folder where the file is replaced, the target's of a
// symlink (taken in the order writers came, waiting a bounded time for the
// writer ahead or another program holding it, then EWOULDBLOCK), reads the
// file again, asks change for its new content (given the old bytes, nothing
// when there is no file or it is too large, which is then set aside) and
// replaces it: temporary file beside it with the old file's owner, group,
// mode and extended attributes, its ACL among them (a new file made by root:
// the folder's owner and group), fsync, rename, fsync of the folder. A file
// that is no regular file, or whose owner may not write it, is left as it is
// (EACCES). Returns 0 or the errno of what failed; on failure the old file
// stays where it was (one set aside is put back), except that a failed fsync
// of the folder comes after the new file took its place.
int replaceFile(const AtomicFile &file, const std::function<Replacement(std::optional<std::string> old)> &change);

}  // namespace winapi
