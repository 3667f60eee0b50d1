// screen.cpp - the framebuffer and the graphics operations of device.h.
// Coordinates become 64-bit screen coordinates before any arithmetic, so a
// far view origin never overflows; lines are clipped before they are walked.
#include "device.h"
#include "screen.h"
#include "backend.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

Screen screen;

const uint32_t paletteRgb[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

using i64 = long long;
using i128 = __int128;

struct ModeInfo {
    int mode, width, height, pages, cellHeight, rows;
};
constexpr ModeInfo modes[] = {
    {18, 640, 480, 1, 16, 30},
    {16, 640, 350, 2, 14, 25},
};

i64 toScreenX(int x) { return i64(x) + screen.originX; }
i64 toScreenY(int y) { return i64(y) + screen.originY; }

bool onScreen(i64 x, i64 y) { return x >= 0 && y >= 0 && x < screen.width && y < screen.height; }

// A union of two changed boxes is taken when it covers at most this many
// pixels besides theirs: each box sent costs a call and a request to the
// display, about as much as converting this many pixels.
constexpr i64 mergeSlack = 1024;

i64 area(const Box& b) { return i64(boxWidth(b)) * boxHeight(b); }

Box unite(const Box& a, const Box& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

bool contains(const Box& outer, const Box& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// What a present sends: a run of changed pixels in a row takes in up to
// this many unchanged ones rather than split, and a rectangle grows by up
// to this many rather than a new one start (a text cell's rows, a line's
// steps), since each rectangle costs a request of its own.
constexpr int runGap = 8;
constexpr i64 rectSlack = 64;

// Rows of a thin rectangle are a few bytes: a call to the library per row
// would cost more than the bytes.
bool sameBytes(const uint8_t* a, const uint8_t* b, int n)
{
    if (n > 16) return std::memcmp(a, b, size_t(n)) == 0;
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

void copyBytes(uint8_t* to, const uint8_t* from, int n)
{
    if (n > 16) std::memcpy(to, from, size_t(n));
    else
        for (int i = 0; i < n; ++i) to[i] = from[i];
}

bool overlaps(const Box& a, const Box& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Run [l, r] of row y into the rectangles: onto one that ends on the row
// above when that costs little and meets nothing else (the runs beside it
// in this row bound it), else a new one (`into`: which); false when none
// is left.
bool placeRun(int l, int r, int y, int leftBound, int rightBound, Box* out, int& n, int limit, int& into)
{
    int best = -1;
    i64 bestWaste = 0;
    Box bestUnion{};
    for (int i = 0; i < n; ++i) {
        const Box& b = out[i];
        if (b.bottom != y - 1 || l > b.right + runGap || r < b.left - runGap) continue;
        const Box u{std::min(l, b.left), b.top, std::max(r, b.right), y};
        const i64 waste = area(u) - area(b) - (r - l + 1);
        if (waste > rectSlack || u.left <= leftBound || u.right >= rightBound || (best >= 0 && waste >= bestWaste))
            continue;
        bool clear = true;
        for (int j = 0; j < n && clear; ++j) clear = j == i || !overlaps(u, out[j]);
        if (clear) best = i, bestWaste = waste, bestUnion = u;
    }
    if (best >= 0) {
        out[best] = bestUnion;
        into = best;
        return true;
    }
    if (n == limit) return false;
    into = n;
    out[n++] = {l, y, r, y};
    return true;
}

// Just past the screen's edge at most, so that a far coordinate fits an int.
int nearEdge(i64 v, int size) { return int(std::clamp<i64>(v, -1, size)); }

// A drawing operation on page 0 changed (at most) these pixels.
void touched(i64 left, i64 top, i64 right, i64 bottom)
{
    if (screen.shownPage != 0) return;
    screen.changed = true;
    markChanged({nearEdge(left, screen.width), nearEdge(top, screen.height), nearEdge(right, screen.width),
                 nearEdge(bottom, screen.height)});
}

// All of page 0 changed.
void touchedAll()
{
    if (screen.shownPage == 0) markScreenChanged();
}

void plot(i64 x, i64 y)
{
    if (onScreen(x, y)) screen.pixels[0][y * screenMaxWidth + x] = uint8_t(screen.colour);
}

// floor(n / d) for d > 0.
template <class T>
T floorDiv(T n, T d)
{
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// round(along * dMinor / dMajor), halves rounded up, computed in T, which
// must hold 2 * along * dMinor.
template <class T>
i64 minorOffset(i64 along, i64 dMinor, i64 dMajor)
{
    T num = T(along) * dMinor, den = dMajor;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    return i64(floorDiv<T>(2 * num + den, 2 * den));
}

// Bresenham line, both ends included: along the major axis each step sets
// the pixel nearest the ideal line.  Only the steps on the screen are walked.
void drawLine(i64 x0, i64 y0, i64 x1, i64 y1)
{
    const i64 dx = x1 - x0, dy = y1 - y0;
    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const i64 major0 = xMajor ? x0 : y0, major1 = xMajor ? x1 : y1;
    const i64 dMajor = xMajor ? dx : dy, dMinor = xMajor ? dy : dx;
    const i64 minor0 = xMajor ? y0 : x0;
    const i64 limit = (xMajor ? screen.width : screen.height) - 1;
    const i64 lo = std::max<i64>(std::min(major0, major1), 0);
    const i64 hi = std::min<i64>(std::max(major0, major1), limit);
    // Ends far off the screen need 128 bits for the product; lines near it
    // (every line the programs draw) do with 64, which is much cheaper
    // where 128-bit division is a library call.
    constexpr i64 near = i64(1) << 30;
    const bool narrow = std::abs(lo - major0) < near && std::abs(hi - major0) < near && std::abs(dMajor) < near;
    auto minorAt = [&](i64 m) {
        if (dMinor == 0) return minor0;
        return minor0 +
               (narrow ? minorOffset<i64>(m - major0, dMinor, dMajor) : minorOffset<i128>(m - major0, dMinor, dMajor));
    };
    for (i64 m = lo; m <= hi; ++m) {
        const i64 minor = minorAt(m);
        if (xMajor) plot(m, minor);
        else plot(minor, m);
    }
    if (lo > hi) {
        touched(0, 0, -1, -1);   // nothing on the screen
        return;
    }
    // The minor coordinate is monotonic along the line: its ends bound it.
    const i64 a = minorAt(lo), b = minorAt(hi);
    if (xMajor) touched(lo, std::min(a, b), hi, std::max(a, b));
    else touched(std::min(a, b), lo, std::max(a, b), hi);
}

// The fuzz build keeps the row fill a loop: as a memset call it would go
// through the sanitizer's interceptor, which checks every run of pixels.
#if defined(SCREEN_FILL_WITHOUT_MEMSET) && defined(__clang__)
#define FILL_KEEPS_LOOP __attribute__((no_builtin("memset")))
#else
#define FILL_KEEPS_LOOP
#endif

FILL_KEEPS_LOOP void fillSpan(i64 y, i64 x0, i64 x1)
{
    if (y < 0 || y >= screen.height) return;
    x0 = std::max<i64>(x0, 0);
    x1 = std::min<i64>(x1, screen.width - 1);
    // A plain loop, which the compiler makes a memset where that pays.
    uint8_t* p = &screen.pixels[0][y * screenMaxWidth];
    const uint8_t colour = uint8_t(screen.colour);
    for (i64 x = x0; x <= x1; ++x) p[x] = colour;
}

int clampInt(i64 v) { return int(std::clamp<i64>(v, -2147483647 - 1, 2147483647)); }

// Image buffer: width and height as little-endian 16-bit words, then per
// row the four bit planes, ceil(width/8) bytes each, bit 7 leftmost.
constexpr int imageHeader = 4;

i64 rowBytes(i64 width) { return (width + 7) / 8; }

// Eight pixels as one word, pixel i in byte i (bit 8i): a little-endian load.
static_assert(std::endian::native == std::endian::little, "pixel words keep the leftmost pixel in the low byte");
uint64_t load8(const uint8_t* p)
{
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

void store8(uint8_t* p, uint64_t w) { std::memcpy(p, &w, sizeof w); }

// planeSpread[b]: bit 7 - i of a plane byte b (bit 7 is the leftmost
// pixel) as bit 0 of byte i; shifted left by the plane, a byte column of
// the four planes becomes eight pixels with four lookups and ORs.
constexpr auto planeSpread = [] {
    std::array<uint64_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        for (int i = 0; i < 8; ++i)
            if (b >> (7 - i) & 1) t[b] |= uint64_t(1) << (8 * i);
    return t;
}();

// The inverse for one plane: bit 0 of byte i moves to bit 7 - i.  The
// multiplier's terms land on distinct bits, so there are no carries.
uint8_t gatherPlane(uint64_t pixels, int plane)
{
    const uint64_t bits = pixels >> plane & 0x0101010101010101ull;
    return uint8_t((bits * 0x8040201008040201ull) >> 56);
}

// Whether the four planes' eight-byte words at p (rb bytes apart) are each
// all clear or all set, that is 64 pixels of one colour; returns that colour
// in every byte.
uint64_t uniformRun(const uint8_t* p, int rb, bool& uniform)
{
    uint64_t colour = 0;
    uniform = true;
    for (int plane = 0; plane < 4; ++plane) {
        const uint64_t bits = load8(p + plane * rb);
        if (bits == ~uint64_t(0)) colour |= uint64_t(1) << plane;
        else if (bits != 0) uniform = false;
    }
    return colour * 0x0101010101010101ull;
}

}   // namespace

uint8_t screenPixel(int page, int x, int y)
{
    if (page < 0 || page >= screen.pages || !onScreen(x, y)) return 0;
    return screen.pixels[page][y * screenMaxWidth + x];
}

void markChanged(Box b)
{
    b = {std::max(b.left, 0), std::max(b.top, 0), std::min(b.right, screen.width - 1),
         std::min(b.bottom, screen.height - 1)};
    if (b.left > b.right || b.top > b.bottom) return;
    screen.changed = true;
    Box* boxes = screen.changedBoxes;
    for (int i = 0; i < screen.changedCount; ++i)
        if (contains(boxes[i], b)) return;   // the common case: inside a cleared area
    // The box takes in the one it is nearest to while that costs little (or
    // while all are in use); a union may reach another in its turn.
    for (;;) {
        int best = -1;
        i64 bestWaste = 0;
        for (int i = 0; i < screen.changedCount; ++i) {
            const i64 waste = area(unite(boxes[i], b)) - area(boxes[i]) - area(b);
            if (best < 0 || waste < bestWaste) best = i, bestWaste = waste;
        }
        if (best < 0 || (bestWaste > mergeSlack && screen.changedCount < changedBoxLimit)) break;
        b = unite(boxes[best], b);
        boxes[best] = boxes[--screen.changedCount];
    }
    boxes[screen.changedCount++] = b;
}

int changedRects(const uint8_t* now, uint8_t* shown, const Box* boxes, int count, Box* out, int limit)
{
    int top = INT_MAX, bottom = -1;
    for (int i = 0; i < count; ++i) top = std::min(top, boxes[i].top), bottom = std::max(bottom, boxes[i].bottom);
    int n = 0;
    bool over = false;
    Box spans[changedBoxLimit];     // this row's stretches of the boxes, left to right, apart
    int runs[2 * screenMaxWidth];   // this row's runs of changed pixels: first, last
    // The last row's runs (a few at most) and the rectangles they went into.
    int placedRuns[2 * changedBoxLimit], placedIn[screenMaxWidth], placedCount = 0, placedRow = -2;
    for (int y = top; y <= bottom; ++y) {
        int spanCount = 0;
        for (int i = 0; i < count && i < changedBoxLimit; ++i) {
            if (y < boxes[i].top || y > boxes[i].bottom) continue;
            int k = spanCount++;
            for (; k > 0 && spans[k - 1].left > boxes[i].left; --k) spans[k] = spans[k - 1];
            spans[k] = {boxes[i].left, y, boxes[i].right, y};
        }
        int merged = 0;
        for (int k = 0; k < spanCount; ++k) {
            if (merged > 0 && spans[k].left <= spans[merged - 1].right + 1)
                spans[merged - 1].right = std::max(spans[merged - 1].right, spans[k].right);
            else spans[merged++] = spans[k];
        }
        const size_t row = size_t(y) * screenMaxWidth;
        int runCount = 0;
        for (int k = 0; k < merged; ++k) {
            const int l = spans[k].left, w = boxWidth(spans[k]);
            if (sameBytes(now + row + size_t(l), shown + row + size_t(l), w)) continue;
            if (!over)
                for (int x = l; x < l + w; ++x) {
                    if (now[row + size_t(x)] == shown[row + size_t(x)]) continue;
                    if (runCount > 0 && x - runs[2 * runCount - 1] <= runGap + 1) runs[2 * runCount - 1] = x;
                    else runs[2 * runCount] = runs[2 * runCount + 1] = x, ++runCount;
                }
            copyBytes(shown + row + size_t(l), now + row + size_t(l), w);
        }
        // The runs of the row above again (a line's rows): each grows the
        // rectangle it went into there, the one placeRun would choose.
        if (runCount > 0 && runCount == placedCount && y == placedRow + 1 &&
            std::equal(runs, runs + 2 * runCount, placedRuns)) {
            for (int k = 0; k < runCount; ++k) out[placedIn[k]].bottom = y;
            placedRow = y;
            continue;
        }
        for (int k = 0; k < runCount && !over; ++k) {
            const int leftBound = k > 0 ? runs[2 * k - 1] : INT_MIN;
            const int rightBound = k + 1 < runCount ? runs[2 * k + 2] : INT_MAX;
            over = !placeRun(runs[2 * k], runs[2 * k + 1], y, leftBound, rightBound, out, n, limit, placedIn[k]);
        }
        placedCount = over || runCount > changedBoxLimit ? 0 : runCount;
        placedRow = y;
        std::copy(runs, runs + 2 * placedCount, placedRuns);
    }
    return over ? -1 : n;
}

void markScreenChanged()
{
    screen.changed = true;
    screen.changedCount = 0;
    if (screen.width > 0 && screen.height > 0) markChanged({0, 0, screen.width - 1, screen.height - 1});
}

void presented()
{
    screen.changed = false;
    screen.changedCount = 0;
}

void setVideoMode(int mode)
{
    if (mode == -1) {
        if (screen.mode != 0) currentBackend().close();
        screen.mode = 0;
        screen.width = screen.height = screen.pages = 0;
        presented();
        return;
    }
    const ModeInfo* info = nullptr;
    for (const ModeInfo& m : modes)
        if (m.mode == mode) info = &m;
    if (!info) return;
    std::memset(screen.pixels, 0, sizeof screen.pixels);
    if (!currentBackend().open(info->width, info->height, info->pages)) std::exit(3);   // it has said why
    screen.mode = info->mode;
    screen.width = info->width;
    screen.height = info->height;
    screen.pages = info->pages;
    screen.cellHeight = info->cellHeight;
    screen.textRows = info->rows;
    screen.shownPage = 0;
    screen.colour = 15;
    screen.penX = screen.penY = 0;
    screen.originX = screen.originY = 0;
    screen.textRow = screen.textColumn = 1;
    markScreenChanged();
}

int videoWidth() { return screen.width; }
int videoHeight() { return screen.height; }
bool graphicsActive() { return screen.mode != 0; }

void setColour(int colour) { screen.colour = colour >= 0 && colour <= 15 ? colour : 15; }

void moveTo(int x, int y)
{
    screen.penX = x;
    screen.penY = y;
}

void lineTo(int x, int y)
{
    drawLine(toScreenX(screen.penX), toScreenY(screen.penY), toScreenX(x), toScreenY(y));
    moveTo(x, y);
}

void rectangleOutline(int x1, int y1, int x2, int y2)
{
    const i64 left = std::min(toScreenX(x1), toScreenX(x2)), right = std::max(toScreenX(x1), toScreenX(x2));
    const i64 top = std::min(toScreenY(y1), toScreenY(y2)), bottom = std::max(toScreenY(y1), toScreenY(y2));
    fillSpan(top, left, right);
    fillSpan(bottom, left, right);
    const i64 from = std::max<i64>(top, 0), to = std::min<i64>(bottom, screen.height - 1);
    for (i64 y = from; y <= to; ++y) {
        plot(left, y);
        plot(right, y);
    }
    touched(left, top, right, top);
    touched(left, bottom, right, bottom);
    touched(left, top, left, bottom);
    touched(right, top, right, bottom);
}

// The curve's pixels come here, 2001 a redraw: most fall in the first
// changed box (the redraw's cleared plot), which one test tells.
void setPixel(int x, int y)
{
    const i64 sx = toScreenX(x), sy = toScreenY(y);
    plot(sx, sy);
    if (onScreen(sx, sy) && screen.changedCount > 0 && inBox(screen.changedBoxes[0], int(sx), int(sy))) {
        if (screen.shownPage == 0) screen.changed = true;
        return;
    }
    touched(sx, sy, sx, sy);
}

void setPixelRow(int x, int y, int count)
{
    if (count <= 0) return;
    const i64 left = toScreenX(x), sy = toScreenY(y);
    fillSpan(sy, left, left + count - 1);
    touched(left, sy, left + count - 1, sy);
}

namespace {

// The fill's marks of pixels already painted: a pixel is marked when it
// holds this call's generation, so no call clears the whole mask.  Only
// scratch space is kept between calls, never what a fill found.
uint8_t fillMark[screenMaxWidth * screenMaxHeight];
uint8_t fillGeneration;
std::vector<int> fillSeeds;   // its capacity kept, so a warm fill allocates nothing

// Whether a fill has yet to take pixel i: neither the boundary's colour nor
// taken already.  Inlined even where the build is made for size: the page
// runs a first fill's pixels before its code is optimised, a call each.
[[gnu::always_inline]] inline bool fillOpen(const uint8_t* page, int i, uint8_t mark, int boundary)
{
    return fillMark[i] != mark && page[i] != boundary;
}

// The same for the eight pixels from i on, 0x80 in the byte of each open
// one: marks and stops hold the mark and the boundary in every byte.  A
// fill meets long runs all open or all closed, passed eight at a time.
constexpr uint64_t allOpen = 0x8080808080808080ull;
[[gnu::always_inline]] inline uint64_t fillOpen8(const uint8_t* page, int i, uint64_t marks, uint64_t stops)
{
    constexpr uint64_t low7 = ~allOpen;
    const uint64_t a = load8(fillMark + i) ^ marks, b = load8(page + i) ^ stops;   // a byte 0 where closed
    return (((a & low7) + low7) | a) & (((b & low7) + low7) | b) & allOpen;
}

}   // namespace

// Scanline fill over 4-connected pixels that are not the boundary colour.
// Each pixel is painted once (marked), so the stack of pending seeds stays
// below two entries per pixel of the screen.
void floodFill(int x, int y, int boundary)
{
    const i64 sx = toScreenX(x), sy = toScreenY(y);
    if (!onScreen(sx, sy)) return;
    uint8_t* page = screen.pixels[0];
    if (page[sy * screenMaxWidth + sx] == boundary) return;
    if (++fillGeneration == 0) {
        std::memset(fillMark, 0, sizeof fillMark);
        fillGeneration = 1;
    }
    const uint8_t mark = fillGeneration, colour = uint8_t(screen.colour);
    // Pixels hold 0..15: a boundary outside that stops nothing, as 0xFF.
    constexpr uint64_t ones = 0x0101010101010101ull;
    const uint64_t marks = mark * ones, stops = (boundary >= 0 && boundary <= 15 ? uint64_t(boundary) : 0xFF) * ones;
    const int w = screen.width, h = screen.height;
    fillSeeds.clear();
    fillSeeds.push_back(int(sy) * screenMaxWidth + int(sx));
    Box filled = {w, h, -1, -1};
    while (!fillSeeds.empty()) {
        const int seed = fillSeeds.back();
        fillSeeds.pop_back();
        if (!fillOpen(page, seed, mark, boundary)) continue;
        const int py = seed / screenMaxWidth, row = py * screenMaxWidth;
        int left = seed - row, right = left;
        while (left >= 8 && fillOpen8(page, row + left - 8, marks, stops) == allOpen) left -= 8;
        while (left > 0 && fillOpen(page, row + left - 1, mark, boundary)) --left;
        while (right + 8 < w && fillOpen8(page, row + right + 1, marks, stops) == allOpen) right += 8;
        while (right < w - 1 && fillOpen(page, row + right + 1, mark, boundary)) ++right;
        std::memset(page + row + left, colour, size_t(right - left + 1));
        std::memset(fillMark + row + left, mark, size_t(right - left + 1));
        filled = unite(filled, {left, py, right, py});
        for (int ny = py - 1; ny <= py + 1; ny += 2) {
            if (ny < 0 || ny >= h) continue;
            bool inRun = false;
            for (int i = ny * screenMaxWidth + left, end = ny * screenMaxWidth + right; i <= end;) {
                if (end - i >= 7 && fillOpen8(page, i, marks, stops) == (inRun ? allOpen : 0)) {
                    i += 8;   // no run begins among them
                    continue;
                }
                const bool o = fillOpen(page, i, mark, boundary);
                if (o && !inRun) fillSeeds.push_back(i);
                inRun = o;
                ++i;
            }
        }
    }
    touched(filled.left, filled.top, filled.right, filled.bottom);
}

void setViewOrigin(int screenX, int screenY)
{
    screen.originX = screenX;
    screen.originY = screenY;
}

ViewPoint screenToView(int screenX, int screenY)
{
    return {clampInt(i64(screenX) - screen.originX), clampInt(i64(screenY) - screen.originY)};
}

long imageSize(int x1, int y1, int x2, int y2)
{
    const i64 w = (x2 > x1 ? i64(x2) - x1 : i64(x1) - x2) + 1;
    const i64 h = (y2 > y1 ? i64(y2) - y1 : i64(y1) - y2) + 1;
    return long(rowBytes(w) * 4 * h + imageHeader);
}

void getImage(int x1, int y1, int x2, int y2, void* buffer)
{
    const i64 ax = toScreenX(x1), ay = toScreenY(y1), bx = toScreenX(x2), by = toScreenY(y2);
    if (!buffer || !onScreen(ax, ay) || !onScreen(bx, by)) return;
    const int left = int(std::min(ax, bx)), top = int(std::min(ay, by));
    const int w = int(std::max(ax, bx)) - left + 1, h = int(std::max(ay, by)) - top + 1;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    out[0] = uint8_t(w), out[1] = uint8_t(w >> 8), out[2] = uint8_t(h), out[3] = uint8_t(h >> 8);
    const int rb = int(rowBytes(w)), whole = w / 8, rest = w % 8;
    uint8_t* p = out + imageHeader;
    for (int r = 0; r < h; ++r, p += 4 * rb) {
        const uint8_t* src = &screen.pixels[0][(top + r) * screenMaxWidth + left];
        for (int k = 0; k < rb; ++k) {
            uint64_t pixels;
            if (k < whole) {
                pixels = load8(src + 8 * k);
            } else {
                // The last byte's bits past the width stay 0.
                uint8_t tail[8] = {};
                std::memcpy(tail, src + 8 * k, size_t(rest));
                pixels = load8(tail);
            }
            for (int plane = 0; plane < 4; ++plane) p[plane * rb + k] = gatherPlane(pixels, plane);
        }
    }
}

// The partial last byte column is decided inside the loop: besides drawing
// only the pixels within the width, that keeps the compiler from turning
// the lookups into emulated vector gathers, which are slower.  Runs of 64
// pixels of one colour (the plot's clear block is all of them) skip the
// lookups.
void putImage(int x, int y, const void* buffer, int action)
{
    if (!buffer || (action != putOverwrite && action != putXor)) return;
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    const int w = in[0] | in[1] << 8, h = in[2] | in[3] << 8;
    const i64 left = toScreenX(x), top = toScreenY(y);
    if (w == 0 || h == 0 || left < 0 || top < 0 || left + w > screen.width || top + h > screen.height) return;
    const int rb = int(rowBytes(w)), whole = w / 8, rest = w % 8;
    const bool xorPut = action == putXor;
    const uint8_t* p = in + imageHeader;
    for (int r = 0; r < h; ++r, p += 4 * rb) {
        uint8_t* dst = &screen.pixels[0][(top + r) * screenMaxWidth + left];
        for (int k = 0; k < rb; ++k) {
            if (k % 8 == 0 && k + 8 <= whole) {
                bool uniform;
                const uint64_t run = uniformRun(p + k, rb, uniform);
                if (uniform) {
                    uint8_t* d = dst + 8 * k;
                    for (int i = 0; i < 8; ++i) store8(d + 8 * i, xorPut ? run ^ load8(d + 8 * i) : run);
                    k += 7;
                    continue;
                }
            }
            uint64_t pixels = planeSpread[p[k]] | planeSpread[p[rb + k]] << 1 | planeSpread[p[2 * rb + k]] << 2 |
                              planeSpread[p[3 * rb + k]] << 3;
            uint8_t* d = dst + 8 * k;
            if (k < whole) {
                if (xorPut) pixels ^= load8(d);
                store8(d, pixels);
            } else {
                uint8_t tail[8];
                store8(tail, pixels);
                for (int i = 0; i < rest; ++i) d[i] = xorPut ? uint8_t(d[i] ^ tail[i]) : tail[i];
            }
        }
    }
    touched(left, top, left + w - 1, top + h - 1);
}

void clearScreen()
{
    for (int y = 0; y < screen.height; ++y) std::memset(&screen.pixels[0][y * screenMaxWidth], 0, size_t(screen.width));
    screen.textRow = screen.textColumn = 1;
    touchedAll();
}

void showPage(int page)
{
    if (page < 0 || page >= screen.pages) return;
    if (page == screen.shownPage) return;
    screen.shownPage = page;
    markScreenChanged();
}

std::vector<uint32_t> screenRgb(int page, int& width, int& height)
{
    width = screen.width;
    height = screen.height;
    std::vector<uint32_t> out(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out[size_t(y) * width + x] = paletteRgb[screenPixel(page, x, y) & 15];
    return out;
}
