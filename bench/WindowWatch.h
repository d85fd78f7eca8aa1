// Watches an X display from outside the program under test: the moment a
// top-level window of at least a given width is mapped, and the moment
// something is first drawn into it (the Damage extension), each counted
// from the start of the program.
#pragma once

#include "BenchSupport.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>

#include <cstdlib>
#include <set>

namespace bench {

class WindowWatch {
public:
    explicit WindowWatch(const char *display) {
        c_ = xcb_connect(display, nullptr);
        if (xcb_connection_has_error(c_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c_, &xcb_damage_id);
        if (ext && ext->present) {
            damageEvent_ = ext->first_event + XCB_DAMAGE_NOTIFY;
            free(xcb_damage_query_version_reply(c_, xcb_damage_query_version(c_, 1, 1), nullptr));
            damage_ = true;
        }
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c_);
        ok_ = true;
    }
    ~WindowWatch() {
        if (c_)
            xcb_disconnect(c_);
    }
    WindowWatch(const WindowWatch &) = delete;
    WindowWatch &operator=(const WindowWatch &) = delete;

    bool ok() const { return ok_; }
    bool hasDamage() const { return damage_; }

    struct Times {
        double mapped = -1;  // seconds from the start
        double painted = -1; // first drawing into the window; -1 without Damage
        int exitCode = -1;   // -1 while it runs (it is ended after the watch)
    };

    // Starts the program, waits for its window, then ends it with SIGTERM
    // (the normal close) and waits for it, outside the times.
    Times run(const std::vector<std::string> &args, const std::vector<std::string> &extraEnv, int minWidth,
              int timeoutMs = 30000) {
        Times t;
        drain();
        QElapsedTimer timer;
        timer.start();
        const pid_t pid = spawnChild(args, extraEnv);
        if (pid <= 0)
            return t;
        std::set<xcb_window_t> candidates;
        const int fd = xcb_get_file_descriptor(c_);
        while (timer.elapsed() < timeoutMs && (t.mapped < 0 || (damage_ && t.painted < 0))) {
            xcb_generic_event_t *e = xcb_poll_for_event(c_);
            if (!e) {
                int status = 0;
                if (waitpid(pid, &status, WNOHANG) == pid) {
                    t.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                    return t;
                }
                pollfd p{fd, POLLIN, 0};
                poll(&p, 1, 20);
                continue;
            }
            const double now = double(timer.nsecsElapsed()) / 1e9;
            const uint8_t type = e->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                auto *ce = reinterpret_cast<xcb_create_notify_event_t *>(e);
                if (ce->parent == root_ && ce->width >= minWidth && !ce->override_redirect) {
                    candidates.insert(ce->window);
                    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                    xcb_change_window_attributes(c_, ce->window, XCB_CW_EVENT_MASK, &mask);
                    if (damage_)
                        xcb_damage_create(c_, xcb_generate_id(c_), ce->window,
                                          XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    xcb_flush(c_);
                }
            } else if (type == XCB_MAP_NOTIFY) {
                auto *me = reinterpret_cast<xcb_map_notify_event_t *>(e);
                if (t.mapped < 0 && me->event == me->window && candidates.count(me->window))
                    t.mapped = now;
            } else if (damage_ && type == damageEvent_) {
                auto *de = reinterpret_cast<xcb_damage_notify_event_t *>(e);
                if (t.painted < 0 && t.mapped >= 0 && candidates.count(de->drawable))
                    t.painted = now;
            }
            free(e);
        }
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        t.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return t;
    }

private:
    void drain() {
        while (xcb_generic_event_t *e = xcb_poll_for_event(c_))
            free(e);
    }

    xcb_connection_t *c_ = nullptr;
    xcb_window_t root_ = 0;
    uint8_t damageEvent_ = 0;
    bool damage_ = false;
    bool ok_ = false;
};

} // namespace bench
