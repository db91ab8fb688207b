// The rectangle functions: plain arithmetic on RECTs, no window or DC.
#include <windows.h>

/* Reversed corners have no area either. A missing rectangle counts as empty
 * and is never read, as on Windows. */
BOOL WINAPI IsRectEmpty(const RECT *rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }

/* All four fields, so empty rectangles at different places differ; a missing
 * one equals nothing, not even another missing one. */
BOOL WINAPI EqualRect(const RECT *a, const RECT *b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
