#include "AtlasCells.h"

namespace engine {

bool AtlasCells::admits(int w, int h) const {
    return w > 0 && h > 0 && w <= side_ && h <= side_ &&
           static_cast<long>(w) * h * 8 <= static_cast<long>(side_) * side_;
}

AtlasCells::Cell AtlasCells::take(int w, int h, bool& fresh) {
    // a given-back cell of the nearest size, wasting at most as much as the picture takes
    std::size_t bestPage = 0, best = 0;
    long bestArea = 0;
    for (std::size_t p = 0; p < pages_.size(); ++p) {
        const std::vector<Cell>& free = pages_[p].free;
        for (std::size_t i = 0; i < free.size(); ++i) {
            const long area = static_cast<long>(free[i].w) * free[i].h;
            if (free[i].w >= w && free[i].h >= h && area <= 2L * w * h && (bestArea == 0 || area < bestArea)) {
                bestPage = p;
                best = i;
                bestArea = area;
            }
        }
    }
    if (bestArea) {
        Page& page = pages_[bestPage];
        const Cell cell = page.free[best];
        page.free.erase(page.free.begin() + static_cast<std::ptrdiff_t>(best));
        ++page.live;
        fresh = false;
        return cell;
    }
    Cell cell{};
    for (std::size_t p = 0; p < pages_.size(); ++p)
        if (onShelf(p, w, h, cell, fresh)) return cell;
    pages_.emplace_back();
    onShelf(pages_.size() - 1, w, h, cell, fresh);
    return cell;
}

void AtlasCells::give(const Cell& cell) {
    Page& page = pages_[cell.page];
    if (--page.live > 0) {
        page.free.push_back(cell);
        return;
    }
    page = Page{};
    page.reused = true;
}

// A place on a shelf of `p` at most half as tall again as h, or on a new shelf; false
// when the page has no room.
bool AtlasCells::onShelf(std::size_t p, int w, int h, Cell& cell, bool& fresh) {
    Page& page = pages_[p];
    Shelf* shelf = nullptr;
    for (Shelf& s : page.shelves)
        if (s.h >= h && 2 * s.h <= 3 * h && s.x + w <= side_) {
            shelf = &s;
            break;
        }
    if (!shelf) {
        if (page.top + h > side_) return false;
        page.shelves.push_back({page.top, h, 0});
        page.top += h;
        shelf = &page.shelves.back();
    }
    cell = {p, shelf->x, shelf->y, w, shelf->h};
    shelf->x += w;
    ++page.live;
    fresh = !page.reused;
    return true;
}

}  // namespace engine
