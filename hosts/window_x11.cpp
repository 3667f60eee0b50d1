// window_x11.cpp - what the window backend asks the X server itself: apart
// from window_sdl.cpp, whose screen model's names X11's headers would clash
// with.
#include "window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11) && defined(FUNCPLOT_X11)
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#endif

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
