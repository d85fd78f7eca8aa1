#pragma once

// For its lifetime the normal cursor, over a busy cursor of work in hand:
// a window shown in the middle of work is answered with it.
class TNormalCursor {
public:
    TNormalCursor();
    ~TNormalCursor();
    TNormalCursor(const TNormalCursor &) = delete;
    TNormalCursor &operator=(const TNormalCursor &) = delete;

private:
    bool over_;
};
