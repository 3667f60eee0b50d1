// window_x11.cpp - what the window backend asks the X server itself: apart
// from window_sdl.cpp, whose screen model's names X11's headers would clash
// with.
#include "window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11) && defined(FUNCPLOT_X11)
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#endif

#include <cstring>
#include <vector>

// Full screen is a request to the window manager: without one nothing
// resizes the window, while SDL takes it for the display's size.  A window
// manager announces itself on the root window.
bool windowManagerRuns(void* sdlWindow)
{
#if defined(SDL_VIDEO_DRIVER_X11) && defined(FUNCPLOT_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) || info.subsystem != SDL_SYSWM_X11)
        return true;
    Display* display = info.info.x11.display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType,
                                          &type, &format, &count, &after, &data);
    if (data) XFree(data);
    return status == Success && count > 0;
#else
    (void)sdlWindow;
    return true;
#endif
}

// SDL gives X11 only one size; the property takes them all, as longs.
void setX11WindowIcon(void* sdlWindow, const uint32_t* cardinals, size_t count)
{
#if defined(SDL_VIDEO_DRIVER_X11) && defined(FUNCPLOT_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    const std::vector<unsigned long> longs(cardinals, cardinals + count);
    XChangeProperty(display, info.info.x11.window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(longs.data()), int(longs.size()));
    XFlush(display);
#else
    (void)sdlWindow;
    (void)cardinals;
    (void)count;
#endif
}

int x11ConnectionFd(void* sdlWindow)
{
#if defined(SDL_VIDEO_DRIVER_X11) && defined(FUNCPLOT_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) || info.subsystem != SDL_SYSWM_X11) return -1;
    return ConnectionNumber(info.info.x11.display);
#else
    (void)sdlWindow;
    return -1;
#endif
}

// The server's own answer: no motion event tells of a window moved or
// resized under a pointer that stays still.
bool x11PointerInWindow(void* sdlWindow, int& x, int& y)
{
#if defined(SDL_VIDEO_DRIVER_X11) && defined(FUNCPLOT_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, &x, &y, &mask))
        return false;   // on another screen
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return false;
    return x >= 0 && y >= 0 && x < attributes.width && y < attributes.height;
#else
    (void)sdlWindow;
    (void)x;
    (void)y;
    return false;
#endif
}

// SDL's window surface knows X11's visuals of 15, 16, 24 and 32 bits.  On
// a display of another default depth (30-bit deep colour) the window takes
// a TrueColor visual of 8 bits a channel, which shows the 16 colours
// exactly; a display with none (8 bits) cannot be served.
bool chooseX11Visual(char* reason, int reasonSize)
{
#if defined(SDL_VIDEO_DRIVER_X11) && defined(FUNCPLOT_X11)
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || SDL_strcmp(driver, "x11") != 0 || SDL_GetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID)) return true;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return true;   // SDL's own connection says why
    const int screen = DefaultScreen(display);
    const int depth = DefaultDepth(display, screen);
    bool served = depth == 15 || depth == 16 || depth == 24 || depth == 32;
    if (!served) {
        XVisualInfo wanted{};
        wanted.screen = screen;
        wanted.c_class = TrueColor;
        int count = 0;
        XVisualInfo* visuals = XGetVisualInfo(display, VisualScreenMask | VisualClassMask, &wanted, &count);
        const XVisualInfo* best = nullptr;
        for (int i = 0; i < count; ++i) {
            const XVisualInfo& v = visuals[i];
            if (v.red_mask != 0xFF0000 || v.green_mask != 0xFF00 || v.blue_mask != 0xFF) continue;
            if (v.depth == 24 || (v.depth == 32 && !best)) best = &v;
        }
        if (best) {
            char id[32];
            SDL_snprintf(id, sizeof id, "0x%lx", (unsigned long)best->visualid);
            SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, id);
            served = true;
        }
        if (visuals) XFree(visuals);
    }
    XCloseDisplay(display);
    if (!served)
        SDL_snprintf(reason, size_t(reasonSize),
                     "the display's %d-bit colour cannot show the window: it has no TrueColor visual of 24 bits",
                     depth);
    return served;
#else
    (void)reason;
    (void)reasonSize;
    return true;
#endif
}

#if defined(SDL_VIDEO_DRIVER_X11) && defined(FUNCPLOT_X11)
namespace {

// What an image needs of the connection: the XImage in shared memory, the
// window it is put on, and the request that put it last.
struct SharedImage {
    Display* display = nullptr;
    ::Window window = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    unsigned long lastPut = 0;   // request number; the server is done with the image once past it
};

bool attachRefused = false;
int shmRequests = 0;   // MIT-SHM's major opcode
int (*otherErrorHandler)(Display*, XErrorEvent*) = nullptr;

// The server refuses to attach memory it cannot share (a remote display
// that calls itself local); any other error is for the handler before.
int onAttachError(Display* display, XErrorEvent* error)
{
    if (error->request_code == shmRequests) {
        attachRefused = true;
        return 0;
    }
    return otherErrorHandler ? otherErrorHandler(display, error) : 0;
}

// Only a display on this machine shares memory: ":0", "unix:0", or a
// socket path.
bool localDisplay(Display* display)
{
    const char* name = DisplayString(display);
    return name && (name[0] == ':' || name[0] == '/' || std::strncmp(name, "unix:", 5) == 0);
}

void freeImage(SharedImage* shared)
{
    if (!shared) return;
    if (shared->image) {
        XShmDetach(shared->display, &shared->segment);
        shared->image->data = nullptr;   // the segment's, not Xlib's to free
        XDestroyImage(shared->image);
    }
    if (shared->segment.shmaddr && shared->segment.shmaddr != reinterpret_cast<char*>(-1))
        shmdt(shared->segment.shmaddr);
    if (shared->gc) XFreeGC(shared->display, shared->gc);
    delete shared;
}

}   // namespace
#endif

bool x11OpenImage(void* sdlWindow, int width, int height, X11Image& image)
{
    x11CloseImage(image);
#if defined(SDL_VIDEO_DRIVER_X11) && defined(FUNCPLOT_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (width < 1 || height < 1 || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* display = info.info.x11.display;
    int firstEvent = 0, firstError = 0;
    if (!localDisplay(display) || !XShmQueryExtension(display) ||
        !XQueryExtension(display, "MIT-SHM", &shmRequests, &firstEvent, &firstError))
        return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, info.info.x11.window, &attributes)) return false;
    auto* shared = new SharedImage;
    shared->display = display;
    shared->window = info.info.x11.window;
    XImage* made = XShmCreateImage(display, attributes.visual, unsigned(attributes.depth), ZPixmap, nullptr,
                                   &shared->segment, unsigned(width), unsigned(height));
    // Rows of 32-bit words in this machine's order, the only ones written.
    const bool words = made && made->bits_per_pixel == 32 &&
                       made->byte_order == (SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst);
    if (!words) {
        if (made) XDestroyImage(made);
        delete shared;
        return false;
    }
    shared->segment.shmid = shmget(IPC_PRIVATE, size_t(made->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
    shared->segment.shmaddr =
        shared->segment.shmid >= 0 ? static_cast<char*>(shmat(shared->segment.shmid, nullptr, 0)) : nullptr;
    bool attached = false;
    if (shared->segment.shmaddr && shared->segment.shmaddr != reinterpret_cast<char*>(-1)) {
        shared->segment.readOnly = True;
        attachRefused = false;
        otherErrorHandler = XSetErrorHandler(onAttachError);
        attached = XShmAttach(display, &shared->segment) && (XSync(display, False), !attachRefused);
        XSetErrorHandler(otherErrorHandler);
    }
    // Marked for removal at once: it goes when both sides let go of it.
    if (shared->segment.shmid >= 0) shmctl(shared->segment.shmid, IPC_RMID, nullptr);
    if (!attached) {
        XDestroyImage(made);
        if (shared->segment.shmaddr && shared->segment.shmaddr != reinterpret_cast<char*>(-1))
            shmdt(shared->segment.shmaddr);
        delete shared;
        return false;
    }
    made->data = shared->segment.shmaddr;
    shared->image = made;
    shared->gc = XCreateGC(display, shared->window, 0, nullptr);
    image.pixels = reinterpret_cast<uint32_t*>(made->data);
    image.width = width;
    image.height = height;
    image.pitch = made->bytes_per_line;
    image.redMask = uint32_t(made->red_mask);
    image.greenMask = uint32_t(made->green_mask);
    image.blueMask = uint32_t(made->blue_mask);
    image.state = shared;
    return true;
#else
    (void)sdlWindow;
    (void)width;
    (void)height;
    return false;
#endif
}

void x11CloseImage(X11Image& image)
{
#if defined(SDL_VIDEO_DRIVER_X11) && defined(FUNCPLOT_X11)
    auto* shared = static_cast<SharedImage*>(image.state);
    if (shared) {
        x11AwaitImage(image);   // the server may still read it
        freeImage(shared);
    }
#endif
    image = X11Image{};
}

bool x11AwaitImage(X11Image& image)
{
#if defined(SDL_VIDEO_DRIVER_X11) && defined(FUNCPLOT_X11)
    auto* shared = static_cast<SharedImage*>(image.state);
    // Every event and reply tells which request the server reached; one
    // that has come since the put makes a round trip needless.
    if (!shared || LastKnownRequestProcessed(shared->display) >= shared->lastPut) return false;
    XSync(shared->display, False);
    return true;
#else
    (void)image;
    return false;
#endif
}

bool x11PutImage(X11Image& image, const SDL_Rect* rects, int count)
{
#if defined(SDL_VIDEO_DRIVER_X11) && defined(FUNCPLOT_X11)
    auto* shared = static_cast<SharedImage*>(image.state);
    if (!shared || count <= 0) return false;
    for (int i = 0; i < count; ++i) {
        const SDL_Rect& r = rects[i];
        XShmPutImage(shared->display, shared->window, shared->gc, shared->image, r.x, r.y, r.x, r.y, unsigned(r.w),
                     unsigned(r.h), False);
    }
    shared->lastPut = NextRequest(shared->display) - 1;
    // Sending waits until the socket can take it, and what has come
    // meanwhile is read then (into Xlib's queue, by the flush itself), so
    // the socket no longer tells of it.
    XFlush(shared->display);
    return XEventsQueued(shared->display, QueuedAlready) > 0;
#else
    (void)image;
    (void)rects;
    (void)count;
    return false;
#endif
}
