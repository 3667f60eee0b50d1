// window_x11.cpp - what the window backend asks the X server itself: apart
// from window_sdl.cpp, whose screen model's names X11's headers would clash
// with.
#include "window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11) && defined(FUNCPLOT_X11)
#include <X11/Xatom.h>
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
