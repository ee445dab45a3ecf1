#pragma once
#include <cstddef>
#include <vector>

namespace engine {

// Where small pictures go in atlas pages of side x side texels: packed on shelves; a
// cell given back is taken again by a picture of about its size, and a page with no
// cell in use starts empty again, so scene after scene reuses the same pages. No GL:
// the drawing makes a page's texture when pages() grows.
class AtlasCells {
public:
    struct Cell {
        std::size_t page;
        int x, y, w, h;  // w x h may be more than the picture asked for
    };

    explicit AtlasCells(int side) : side_(side) {}
    int side() const { return side_; }
    std::size_t pages() const { return pages_.size(); }
    // Whether a w x h picture goes into a page: it takes at most an eighth of one.
    bool admits(int w, int h) const;
    // A cell of at least w x h (the picture at its top left corner), on a new page when
    // none has room; `fresh` says whether no picture has had its texels before.
    Cell take(int w, int h, bool& fresh);
    void give(const Cell& cell);

private:
    struct Shelf {
        int y, h, x;  // x: where the next cell goes
    };
    struct Page {
        std::vector<Shelf> shelves;
        std::vector<Cell> free;
        int top = 0;          // below the last shelf
        int live = 0;         // cells given out
        bool reused = false;  // emptied once: its texels hold old pictures
    };
    bool onShelf(std::size_t page, int w, int h, Cell& cell, bool& fresh);

    int side_;
    std::vector<Page> pages_;
};

}  // namespace engine
