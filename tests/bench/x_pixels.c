/* Counts the pixels a Qt program sends to the X server, for
 * tests/bench/drag-cpu: loaded with LD_PRELOAD, it stands between Qt's xcb
 * backing store and libxcb at the two calls that put an image into a window
 * (through shared memory or in the request itself) and keeps, in the file
 * named by RUVO_X_PIXELS, the number of pixels put so far and the time of
 * the last put (nanoseconds of CLOCK_REALTIME), as one line rewritten at
 * every put. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef struct {
    unsigned int sequence;
} cookie;

/* The start of libxcb-image's xcb_image_t: its size comes first. */
typedef struct {
    uint16_t width;
    uint16_t height;
} image_start;

/* Qt's xcb plugin loads the libraries locally, where RTLD_NEXT does not
 * look: the real function is taken from the library itself. */
static void *real(const char *library, const char *name) {
    void *handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    void *function = handle ? dlsym(handle, name) : NULL;
    if (!function) {
        fprintf(stderr, "x_pixels: no %s in %s\n", name, library);
        abort();
    }
    return function;
}

static unsigned long long pixels;
static int out = -1;

static void record(unsigned long long count) {
    pixels += count;
    if (out < 0) {
        const char *path = getenv("RUVO_X_PIXELS");
        if (!path) return;
        out = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0) return;
    }
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    char line[64];
    const int length = snprintf(line, sizeof line, "%llu %lld%09ld\n", pixels, (long long)now.tv_sec, now.tv_nsec);
    if (ftruncate(out, 0) == 0 && pwrite(out, line, (size_t)length, 0) < 0) return;
}

cookie xcb_shm_put_image(void *c, uint32_t drawable, uint32_t gc, uint16_t total_width, uint16_t total_height,
                         uint16_t src_x, uint16_t src_y, uint16_t src_width, uint16_t src_height, int16_t dst_x,
                         int16_t dst_y, uint8_t depth, uint8_t format, uint8_t send_event, uint32_t shmseg,
                         uint32_t offset) {
    static cookie (*next)(void *, uint32_t, uint32_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                          int16_t, int16_t, uint8_t, uint8_t, uint8_t, uint32_t, uint32_t);
    if (!next) *(void **)&next = real("libxcb-shm.so.0", "xcb_shm_put_image");
    record((unsigned long long)src_width * src_height);
    return next(c, drawable, gc, total_width, total_height, src_x, src_y, src_width, src_height, dst_x, dst_y, depth,
                format, send_event, shmseg, offset);
}

cookie xcb_image_put(void *c, uint32_t drawable, uint32_t gc, image_start *image, int16_t x, int16_t y,
                     uint8_t left_pad) {
    static cookie (*next)(void *, uint32_t, uint32_t, image_start *, int16_t, int16_t, uint8_t);
    if (!next) *(void **)&next = real("libxcb-image.so.0", "xcb_image_put");
    record((unsigned long long)image->width * image->height);
    return next(c, drawable, gc, image, x, y, left_pad);
}
