// SPDX-License-Identifier: GPL-3.0-or-later
// Times a typed key from the X key event to the repaint of the caret's row, for any editor's
// window on an X server (bench/key_to_screen.sh runs it under Xvfb): XTest sends the key, XShm
// reads the caret row's pixels back until the typed glyph shows, CPU time of the editor and of
// the X server per key beside it.
//
//   key_to_screen calibrate WINDOW
//       types an "x" three times and finds the band of rows that the last changed most (the
//       caret's row), prints "y0 y1" in root coordinates; BackSpaces take the "x"s away again.
//   key_to_screen measure WINDOW Y0 Y1 KEYS EDITOR_PID XSERVER_PID [TIMEOUT_MS]
//       types KEYS times an "x", each taken away again by a BackSpace that is not timed, and
//       prints one line per key: "key_ms editor_cpu_ms xserver_cpu_ms" (key_ms -1: timed out).
//   key_to_screen shot WINDOW FILE
//       writes the window's pixels to FILE as a PPM picture.
//
// The caret's blink changes one or two columns of the row: only a change over at least three
// columns (a glyph, or the rest of the line moving) counts as the typed key on the screen.
#define _GNU_SOURCE
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

static double nowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

// CPU time of a whole process (all its threads), in milliseconds.
static double cpuMs(pid_t pid)
{
    clockid_t clock;
    struct timespec t;
    if (pid <= 0 || clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0)
        return 0;
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static void sleepMs(double ms)
{
    struct timespec t
        = { (time_t)(ms / 1000), (long)((ms - (double)(time_t)(ms / 1000) * 1000) * 1e6) };
    nanosleep(&t, NULL);
}

static Display* display;
static Window root;

static void tap(KeySym symbol, int press, int release)
{
    const KeyCode code = XKeysymToKeycode(display, symbol);
    if (press)
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    if (release)
        XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

// The window's place on the screen; the pointer goes to its middle and it gets the focus, so
// that the keys reach it with or without a window manager.
static void focusWindow(Window window, int* x, int* y, int* width, int* height)
{
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    Window child;
    XTranslateCoordinates(display, window, root, 0, 0, x, y, &child);
    *width = attributes.width;
    *height = attributes.height;
    XTestFakeMotionEvent(display, -1, *x + *width / 2, *y + *height / 2, CurrentTime);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
}

static XImage* grab(int x, int y, int width, int height)
{
    return XGetImage(display, root, x, y, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
}

// The window's pixels as a binary PPM picture, to see what the editor shows.
static int shot(Window window, const char* path)
{
    int x, y, width, height;
    focusWindow(window, &x, &y, &width, &height);
    XImage* image = grab(x, y, width, height);
    FILE* out = fopen(path, "wb");
    if (!image || !out)
        return 1;
    fprintf(out, "P6\n%d %d\n255\n", width, height);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row);
            const unsigned char rgb[3] = { (unsigned char)(pixel >> 16),
                (unsigned char)(pixel >> 8), (unsigned char)pixel };
            fwrite(rgb, 1, 3, out);
        }
    return fclose(out) != 0;
}

static int calibrate(Window window)
{
    int x, y, width, height;
    focusWindow(window, &x, &y, &width, &height);
    // The first keys may scroll the view to keep the caret clear of the edge, or lay out
    // anew what the first edit of a line changes; the last shows the caret's row alone.
    tap(XK_x, 1, 1);
    sleepMs(1500);
    tap(XK_x, 1, 1);
    sleepMs(1500);
    XImage* before = grab(x, y, width, height);
    tap(XK_x, 1, 1);
    sleepMs(1500);
    XImage* after = grab(x, y, width, height);
    for (int key = 0; key < 3; ++key)
        tap(XK_BackSpace, 1, 1);
    sleepMs(500);
    // Changed pixels per row; bands of changed rows with gaps of at most 3 rows.
    int bestStart = -1, bestEnd = -1;
    long bestPixels = 0;
    int start = -1, last = -1;
    long pixels = 0;
    for (int row = 0; row <= height; ++row) {
        long changed = 0;
        if (row < height)
            for (int column = 0; column < width; ++column)
                changed += XGetPixel(before, column, row) != XGetPixel(after, column, row);
        if (changed > 0) {
            if (start < 0 || row - last > 4) {
                if (start >= 0 && pixels > bestPixels) {
                    bestPixels = pixels;
                    bestStart = start;
                    bestEnd = last;
                }
                start = row;
                pixels = 0;
            }
            last = row;
            pixels += changed;
        }
        if (row == height && start >= 0 && pixels > bestPixels) {
            bestPixels = pixels;
            bestStart = start;
            bestEnd = last;
        }
    }
    if (bestStart < 0) {
        fprintf(stderr, "key_to_screen: the typed key changed nothing on the screen\n");
        return 1;
    }
    printf("%d %d\n", y + (bestStart > 1 ? bestStart - 2 : 0),
        y + (bestEnd + 2 < height ? bestEnd + 2 : height - 1));
    return 0;
}

static int measure(
    Window window, int y0, int y1, int keys, pid_t editor, pid_t server, double timeoutMs)
{
    int x, y, width, height;
    focusWindow(window, &x, &y, &width, &height);
    const int rows = y1 - y0 + 1;
    XShmSegmentInfo segment;
    XImage* image = XShmCreateImage(display, DefaultVisual(display, DefaultScreen(display)),
        (unsigned)DefaultDepth(display, DefaultScreen(display)), ZPixmap, NULL, &segment,
        (unsigned)width, (unsigned)rows);
    segment.shmid
        = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * (size_t)rows, IPC_CREAT | 0600);
    segment.shmaddr = image->data = shmat(segment.shmid, NULL, 0);
    segment.readOnly = False;
    XShmAttach(display, &segment);
    XSync(display, False);
    shmctl(segment.shmid, IPC_RMID, NULL);
    const size_t size = (size_t)image->bytes_per_line * (size_t)rows;
    unsigned char* baseline = malloc(size);
    unsigned char* columns = malloc((size_t)width);
    const int bytesPerPixel = image->bits_per_pixel / 8;
    for (int key = 0; key < keys; ++key) {
        sleepMs(60 + rand() % 40); // settle; keys are not in step with any timer of the editor
        XShmGetImage(display, root, image, x, y0, AllPlanes);
        memcpy(baseline, image->data, size);
        const double cpu0 = cpuMs(editor), server0 = cpuMs(server);
        const double start = nowMs();
        tap(XK_x, 1, 0);
        double elapsed = -1;
        for (;;) {
            XShmGetImage(display, root, image, x, y0, AllPlanes);
            const double now = nowMs();
            if (memcmp(baseline, image->data, size) != 0) {
                memset(columns, 0, (size_t)width);
                int changedColumns = 0;
                for (int row = 0; row < rows; ++row) {
                    const unsigned char* a = baseline + (size_t)row * (size_t)image->bytes_per_line;
                    const unsigned char* b
                        = (unsigned char*)image->data + (size_t)row * (size_t)image->bytes_per_line;
                    for (int column = 0; column < width; ++column)
                        if (!columns[column]
                            && memcmp(a + column * bytesPerPixel, b + column * bytesPerPixel,
                                   (size_t)bytesPerPixel)
                                != 0) {
                            columns[column] = 1;
                            ++changedColumns;
                        }
                }
                if (changedColumns >= 3) {
                    elapsed = now - start;
                    break;
                }
            }
            if (now - start > timeoutMs)
                break;
            sleepMs(0.1);
        }
        tap(XK_x, 0, 1);
        sleepMs(40); // the key's release and whatever the editor does right after it
        printf("%.3f %.3f %.3f\n", elapsed, cpuMs(editor) - cpu0, cpuMs(server) - server0);
        fflush(stdout);
        tap(XK_BackSpace, 1, 1);
        if (elapsed < 0)
            sleepMs(timeoutMs);
    }
    XShmDetach(display, &segment);
    shmdt(segment.shmaddr);
    free(baseline);
    free(columns);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr,
            "usage: key_to_screen calibrate WINDOW | measure WINDOW Y0 Y1 KEYS "
            "EDITOR_PID XSERVER_PID [TIMEOUT_MS]\n");
        return 2;
    }
    display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "key_to_screen: cannot open the display\n");
        return 1;
    }
    root = DefaultRootWindow(display);
    int event, error, major, minor;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)
        || !XShmQueryExtension(display)) {
        fprintf(stderr, "key_to_screen: the X server lacks XTest or MIT-SHM\n");
        return 1;
    }
    const Window window = (Window)strtoul(argv[2], NULL, 0);
    srand((unsigned)getpid());
    if (strcmp(argv[1], "calibrate") == 0)
        return calibrate(window);
    if (strcmp(argv[1], "shot") == 0 && argc >= 4)
        return shot(window, argv[3]);
    if (strcmp(argv[1], "measure") == 0 && argc >= 8)
        return measure(window, atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), (pid_t)atoi(argv[6]),
            (pid_t)atoi(argv[7]), argc > 8 ? atof(argv[8]) : 5000);
    fprintf(stderr, "key_to_screen: unknown command\n");
    return 2;
}
