// xwatch: times a picture viewer from outside, on an X server, the same way for every viewer. It
// listens to the server's damage reports for the whole screen and, after each batch of them that
// reaches into the region it watches, grabs that region through shared memory and hashes it; a
// picture is visible at the damage report after which the region holds the content it is known to
// end with. Input comes through XTEST, as a user's would. It starts only the viewers it is told to
// run and ends only those, by their pid.
//
//   xwatch hash X,Y,W,H
//       prints the hash of the region as it is now
//   xwatch settle [--quiet MS] [--timeout S] [--region X,Y,W,H] [--pid PID]
//       waits until the region has had no damage for MS milliseconds (and the process PID has used no
//       processor time in that while); prints the region's hash
//   xwatch start --region X,Y,W,H --until HASH [--timeout S] [--hold MS] [--log FILE] -- COMMAND...
//       starts COMMAND and prints "visible_ms=T hwm_kb=K": the time from the start to the moment the
//       region holds HASH, and the child's peak resident memory (VmHWM) MS milliseconds later; then
//       ends the child
//   xwatch cycle [--samples N] [--pause MS] [--quiet MS] [--timeout S] [--memory-after K] TARGET...
//       each TARGET is DISPLAY/X,Y,W,H/ACTION[/PID], with ACTION one of key:KEYSYM (key:A|B
//       presses A and B by turns, key:A*N,B presses A N times and B after that), click:X,Y or
//       maximize:WINDOW (toggles the window's maximized state). First learns the two contents each
//       target alternates between (act, let the screen and the viewer PID settle, twice), then takes
//       N samples of "act, wait for the expected content", round robin over the targets. Prints one
//       line a target: "target I: MS MS ..."
//       --memory-after K: once K actions (learning's two included) are done, lets the viewer settle
//       and keeps its VmRSS and VmHWM; prints "memory I: RSS_KB HWM_KB" after each target's line
//   xwatch burst --region X,Y,W,H [--samples N] [--every MS] [--until HASH] [--quiet MS] [--timeout S]
//                [--pid PID] ACTION
//       does ACTION (as in cycle) N times, one every MS milliseconds on a fixed schedule, and prints
//       "after_last_ms=T": the time from the last action to the damage report after which the region
//       holds HASH. Without --until it lets the screen and PID settle after the last action instead and
//       prints "hash=H" (to learn what the burst ends with)
//
// Times are milliseconds on the monotonic clock. XWATCH_TRACE=1 in the environment reports each grab.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <fcntl.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

double NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

[[noreturn]] void Die(const std::string& message)
{
    std::fprintf(stderr, "xwatch: %s\n", message.c_str());
    std::exit(2);
}

struct TRegion {
    int x = 0, y = 0, w = 0, h = 0;
};

TRegion ParseRegion(const std::string& text)
{
    TRegion r;
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d", &r.x, &r.y, &r.w, &r.h) != 4 || r.w <= 0 || r.h <= 0)
        Die("a region looks like X,Y,W,H: " + text);
    return r;
}

// One connection to one X server: damage on the root window and a shared-memory grab of one region.
class TScreen {
public:
    TScreen(const char* displayName, TRegion region) : region_(region)
    {
        display_ = XOpenDisplay(displayName);
        if (!display_)
            Die(std::string("cannot open display ") + (displayName ? displayName : "$DISPLAY"));
        root_ = DefaultRootWindow(display_);
        int error = 0;
        if (!XDamageQueryExtension(display_, &damageEvent_, &error))
            Die("the X server has no DAMAGE extension");
        if (!XShmQueryExtension(display_))
            Die("the X server has no MIT-SHM extension");
        int major = 0, minor = 0;
        if (!XTestQueryExtension(display_, &error, &error, &major, &minor))
            Die("the X server has no XTEST extension");
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_, root_, &attributes);
        if (region_.w == 0) {
            region_ = {0, 0, attributes.width, attributes.height};
        }
        if (region_.x < 0 || region_.y < 0 || region_.x + region_.w > attributes.width ||
            region_.y + region_.h > attributes.height)
            Die("the region lies outside the screen");
        image_ = XShmCreateImage(display_, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, nullptr,
                                 &shm_, static_cast<unsigned>(region_.w), static_cast<unsigned>(region_.h));
        if (!image_)
            Die("cannot make a shared-memory image");
        shm_.shmid =
            shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(region_.h),
                   IPC_CREAT | 0600);
        if (shm_.shmid < 0)
            Die("cannot get shared memory");
        shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
        shm_.readOnly = False;
        XShmAttach(display_, &shm_);
        XSync(display_, False);
        shmctl(shm_.shmid, IPC_RMID, nullptr);  // goes once both sides detach
        damage_ = XDamageCreate(display_, root_, XDamageReportBoundingBox);
        XSync(display_, False);
        Drain();
    }

    ~TScreen()
    {
        XDamageDestroy(display_, damage_);
        XShmDetach(display_, &shm_);
        XDestroyImage(image_);
        shmdt(shm_.shmaddr);
        XCloseDisplay(display_);
    }

    TScreen(const TScreen&) = delete;
    TScreen& operator=(const TScreen&) = delete;

    Display* display() const { return display_; }

    // The region's content now. Only the 24 colour bits of each pixel count.
    std::uint64_t Hash()
    {
        XShmGetImage(display_, root_, image_, region_.x, region_.y, AllPlanes);
        std::uint64_t h = 1469598103934665603ull;
        for (int y = 0; y < region_.h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(image_->data + static_cast<std::ptrdiff_t>(y) *
                                                                                        image_->bytes_per_line);
            for (int x = 0; x < region_.w; x += 2) {
                std::uint64_t word = row[x] & 0xffffffu;
                if (x + 1 < region_.w)
                    word |= static_cast<std::uint64_t>(row[x + 1] & 0xffffffu) << 32;
                h = (h ^ word) * 1099511628211ull;
                h ^= h >> 29;
            }
        }
        return h;
    }

    // Forgets the damage reported so far.
    void Drain()
    {
        XDamageSubtract(display_, damage_, None, None);
        XSync(display_, False);
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
        }
    }

    // Whether a damaged rectangle reaches into the region.
    bool Touches(const XRectangle& r) const
    {
        return r.x < region_.x + region_.w && r.x + r.width > region_.x && r.y < region_.y + region_.h &&
               r.y + r.height > region_.y;
    }

    // Waits up to timeoutMs for damage in the region; true when some came (and is now forgotten).
    bool WaitForDamage(double timeoutMs)
    {
        const double deadline = NowMs() + timeoutMs;
        for (;;) {
            bool any = false, damaged = false;
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type != damageEvent_ + XDamageNotify)
                    continue;
                any = true;
                if (Touches(reinterpret_cast<XDamageNotifyEvent&>(event).area))
                    damaged = true;
            }
            if (any) {
                // Damage outside the region is forgotten too, so that its box never grows into it.
                XDamageSubtract(display_, damage_, None, None);
                XFlush(display_);
            }
            if (damaged)
                return true;
            const double left = deadline - NowMs();
            if (left <= 0)
                return false;
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left) + 1);
        }
    }

    // Waits until the region has had no damage for quietMs and, given a pid, that process has used
    // no processor time in that while either; false when it never calmed in timeoutMs.
    bool Settle(double quietMs, double timeoutMs, pid_t pid = 0)
    {
        const double deadline = NowMs() + timeoutMs;
        for (;;) {
            const long before = CpuTicks(pid);
            if (!WaitForDamage(quietMs) && CpuTicks(pid) == before)
                return true;
            if (NowMs() > deadline)
                return false;
        }
    }

    // User and system time of a process so far, in clock ticks; 0 without a pid.
    static long CpuTicks(pid_t pid)
    {
        if (pid <= 0)
            return 0;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        if (close == std::string::npos)
            return -1;
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        long utime = 0, stime = 0;
        for (int i = 3; fields >> field; ++i) {
            if (i == 14)
                utime = std::atol(field.c_str());
            if (i == 15) {
                stime = std::atol(field.c_str());
                break;
            }
        }
        return utime + stime;
    }

    // Waits until the region holds want; returns the time of the damage report after which it did,
    // or a negative number after timeoutMs.
    double WaitFor(std::uint64_t want, double timeoutMs)
    {
        const double deadline = NowMs() + timeoutMs;
        if (Hash() == want)
            return NowMs();
        for (;;) {
            const double left = deadline - NowMs();
            if (left <= 0 || !WaitForDamage(left))
                return -1;
            const double seen = NowMs();
            const std::uint64_t h = Hash();
            if (std::getenv("XWATCH_TRACE"))
                std::fprintf(stderr, "xwatch: %.2f damage, grabbed %016" PRIx64 " in %.2f ms\n", seen, h,
                             NowMs() - seen);
            if (h == want)
                return seen;
        }
    }

    void Key(const std::string& name)
    {
        const KeySym sym = XStringToKeysym(name.c_str());
        if (sym == NoSymbol)
            Die("unknown key " + name);
        const KeyCode code = XKeysymToKeycode(display_, sym);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XFlush(display_);
    }

    void Click(int x, int y)
    {
        XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XFlush(display_);
    }

    void ToggleMaximized(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "_NET_WM_STATE", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;  // toggle
        event.xclient.data.l[1] = static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False));
        event.xclient.data.l[2] = static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
        event.xclient.data.l[3] = 1;  // from an application
        XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(display_);
    }

private:
    Display* display_ = nullptr;
    Window root_ = 0;
    int damageEvent_ = 0;
    Damage damage_ = 0;
    TRegion region_;
    XShmSegmentInfo shm_{};
    XImage* image_ = nullptr;
};

struct TOptions {
    TRegion region{};
    std::uint64_t until = 0;
    bool haveUntil = false;
    double timeoutS = 60;
    double quietMs = 1000;
    double holdMs = 200;
    double pauseMs = 150;
    double everyMs = 25;
    pid_t pid = 0;
    int samples = 9;
    int memoryAfter = 0;
    std::string log = "/dev/null";
    std::vector<std::string> rest;
};

TOptions ParseOptions(int argc, char** argv, int first)
{
    TOptions o;
    for (int i = first; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                Die(a + " needs a value");
            return argv[++i];
        };
        if (a == "--region")
            o.region = ParseRegion(value());
        else if (a == "--until") {
            o.until = std::strtoull(value().c_str(), nullptr, 16);
            o.haveUntil = true;
        } else if (a == "--timeout")
            o.timeoutS = std::atof(value().c_str());
        else if (a == "--quiet")
            o.quietMs = std::atof(value().c_str());
        else if (a == "--hold")
            o.holdMs = std::atof(value().c_str());
        else if (a == "--pause")
            o.pauseMs = std::atof(value().c_str());
        else if (a == "--every")
            o.everyMs = std::atof(value().c_str());
        else if (a == "--samples")
            o.samples = std::atoi(value().c_str());
        else if (a == "--memory-after")
            o.memoryAfter = std::atoi(value().c_str());
        else if (a == "--pid")
            o.pid = static_cast<pid_t>(std::atol(value().c_str()));
        else if (a == "--log")
            o.log = value();
        else if (a == "--") {
            for (++i; i < argc; ++i)
                o.rest.emplace_back(argv[i]);
        } else
            o.rest.push_back(a);
    }
    return o;
}

// "RSS HWM" in kB from the process's status, or "-" when it has gone.
std::string ResidentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    long rss = -1, hwm = -1;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            rss = std::atol(line.c_str() + 6);
        else if (line.rfind("VmHWM:", 0) == 0)
            hwm = std::atol(line.c_str() + 6);
    }
    return rss < 0 ? std::string("-") : std::to_string(rss) + " " + std::to_string(hwm);
}

long PeakResidentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

void EndChild(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

int Start(const TOptions& o)
{
    if (o.rest.empty() || !o.haveUntil || o.region.w == 0)
        Die("start needs --region, --until and a command");
    TScreen screen(nullptr, o.region);
    std::vector<char*> args;
    for (const std::string& a : o.rest)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // A viewer that has just ended may still be on the screen until the server has taken its
    // window down: its picture must not count for the new one.
    for (int i = 0; i < 100 && screen.Hash() == o.until; ++i)
        screen.WaitForDamage(100);
    if (screen.Hash() == o.until)
        Die("the region already holds the final picture before the start");
    const double t0 = NowMs();
    if (std::getenv("XWATCH_TRACE"))
        std::fprintf(stderr, "xwatch: %.2f start\n", t0);
    const pid_t pid = fork();
    if (pid < 0)
        Die("cannot fork");
    if (pid == 0) {
        const int out = open(o.log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        // For a library preloaded into the child that times its steps from here.
        char now[32];
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        std::snprintf(now, sizeof now, "%lld", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
        setenv("BENCH_EXEC_NS", now, 1);
        execvp(args[0], args.data());
        _exit(127);
    }
    const double seen = screen.WaitFor(o.until, o.timeoutS * 1e3);
    long hwm = -1;
    if (seen >= 0) {
        usleep(static_cast<useconds_t>(o.holdMs * 1e3));
        hwm = PeakResidentKb(pid);
    }
    EndChild(pid);
    if (seen < 0) {
        std::printf("visible_ms=-1 hwm_kb=-1 last=%016" PRIx64 "\n", screen.Hash());
        return 1;
    }
    std::printf("visible_ms=%.2f hwm_kb=%ld\n", seen - t0, hwm);
    return 0;
}

struct TTarget {
    std::unique_ptr<TScreen> screen;
    std::string action;
    std::uint64_t states[2] = {0, 0};
    int next = 0;   // which state the next action leads to
    pid_t pid = 0;  // the viewer, whose quiet also counts while learning
    std::vector<double> times;
    std::string memory = "-";  // the viewer's VmRSS and VmHWM in kB after --memory-after actions

    int acts = 0;

    void Act()
    {
        if (action.rfind("key:", 0) == 0) {
            // "key:A|B" presses A and B by turns (a viewer that does not wrap around goes back).
            // "key:A*N,B" presses A for the first N actions and B after them (a viewer that does not
            // wrap around walks back through what it has shown).
            const std::string keys = action.substr(4);
            const auto star = keys.find('*');
            const auto bar = keys.find('|');
            if (star != std::string::npos) {
                const int count = std::atoi(keys.c_str() + star + 1);
                const auto comma = keys.find(',', star);
                screen->Key(acts < count ? keys.substr(0, star) : keys.substr(comma + 1));
            } else if (bar == std::string::npos)
                screen->Key(keys);
            else
                screen->Key(acts % 2 == 0 ? keys.substr(0, bar) : keys.substr(bar + 1));
            ++acts;
        } else if (action.rfind("click:", 0) == 0) {
            int x = 0, y = 0;
            std::sscanf(action.c_str() + 6, "%d,%d", &x, &y);
            screen->Click(x, y);
        } else if (action.rfind("maximize:", 0) == 0) {
            screen->ToggleMaximized(static_cast<Window>(std::strtoul(action.c_str() + 9, nullptr, 0)));
        } else {
            Die("unknown action " + action);
        }
    }
};

int Cycle(const TOptions& o)
{
    std::vector<TTarget> targets;
    for (const std::string& targetText : o.rest) {
        const auto a = targetText.find('/');
        const auto b = targetText.find('/', a + 1);
        if (a == std::string::npos || b == std::string::npos)
            Die("a target looks like DISPLAY/X,Y,W,H/ACTION: " + targetText);
        TTarget t;
        const std::string display = targetText.substr(0, a);
        t.screen = std::make_unique<TScreen>(display.c_str(), ParseRegion(targetText.substr(a + 1, b - a - 1)));
        t.action = targetText.substr(b + 1);
        const auto c = t.action.find('/');
        if (c != std::string::npos) {
            t.pid = static_cast<pid_t>(std::atol(t.action.c_str() + c + 1));
            t.action.resize(c);
        }
        targets.push_back(std::move(t));
    }
    // Learning: the content now, after one action, and after the second (back to the first).
    for (std::size_t i = 0; i < targets.size(); ++i) {
        TTarget& t = targets[i];
        t.screen->Settle(o.quietMs, o.timeoutS * 1e3, t.pid);
        t.states[0] = t.screen->Hash();
        for (int k = 1; k <= 2; ++k) {
            t.screen->Drain();
            t.Act();
            if (!t.screen->WaitForDamage(o.timeoutS * 1e3))
                Die("target " + std::to_string(i) + ": nothing changed on the screen after " + t.action);
            t.screen->Settle(o.quietMs, o.timeoutS * 1e3, t.pid);
            const std::uint64_t h = t.screen->Hash();
            if (k == 1)
                t.states[1] = h;
            else if (h != t.states[0])
                Die("target " + std::to_string(i) + ": the second action did not bring the first content back");
        }
        if (t.states[0] == t.states[1])
            Die("target " + std::to_string(i) + ": the action changes nothing in the region");
        t.next = 1;
    }
    for (int s = 0; s < o.samples; ++s) {
        for (std::size_t i = 0; i < targets.size(); ++i) {
            TTarget& t = targets[i];
            t.screen->Drain();
            const double t0 = NowMs();
            t.Act();
            const double seen = t.screen->WaitFor(t.states[t.next], o.timeoutS * 1e3);
            if (seen < 0)
                Die("target " + std::to_string(i) + ": the expected content never came");
            t.times.push_back(seen - t0);
            t.next ^= 1;
            // The two actions of learning come first.
            if (o.memoryAfter > 0 && t.pid > 0 && 2 + s + 1 == o.memoryAfter) {
                t.screen->Settle(o.quietMs, o.timeoutS * 1e3, t.pid);
                t.memory = ResidentKb(t.pid);
            }
            // Lets what follows the picture (a button's own repaint) finish outside the sample.
            t.screen->Settle(o.pauseMs, o.timeoutS * 1e3);
        }
    }
    for (std::size_t i = 0; i < targets.size(); ++i) {
        std::printf("target %zu:", i);
        for (double t : targets[i].times)
            std::printf(" %.2f", t);
        std::printf("\n");
        if (o.memoryAfter > 0)
            std::printf("memory %zu: %s\n", i, targets[i].memory.c_str());
    }
    return 0;
}

// A burst of actions on a fixed schedule, as a child clicking fast would send them; the viewer's work
// for the ones it has not handled yet piles up behind them.
int Burst(const TOptions& o)
{
    if (o.rest.size() != 1)
        Die("usage: xwatch burst --region X,Y,W,H [--samples N] [--every MS] [--until HASH] ACTION");
    TTarget t;
    t.screen = std::make_unique<TScreen>(nullptr, o.region);
    t.action = o.rest[0];
    t.screen->Drain();
    const double start = NowMs();
    double last = start;
    for (int k = 0; k < o.samples; ++k) {
        const double at = start + k * o.everyMs;
        while (NowMs() < at) {
            const timespec pause{0, static_cast<long>(std::min(1.0, at - NowMs()) * 1e6)};
            nanosleep(&pause, nullptr);
        }
        last = NowMs();
        t.Act();
    }
    if (!o.haveUntil) {
        if (!t.screen->Settle(o.quietMs, o.timeoutS * 1e3, o.pid))
            Die("the screen never settled after the burst");
        std::printf("hash=%016" PRIx64 "\n", t.screen->Hash());
        return 0;
    }
    const double seen = t.screen->WaitFor(o.until, o.timeoutS * 1e3);
    if (seen < 0)
        Die("the burst's last picture never came");
    std::printf("after_last_ms=%.2f\n", seen - last);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        Die("usage: xwatch hash|settle|start|cycle|burst ...");
    const std::string command = argv[1];
    if (command == "hash") {
        if (argc != 3)
            Die("usage: xwatch hash X,Y,W,H");
        TScreen screen(nullptr, ParseRegion(argv[2]));
        std::printf("%016" PRIx64 "\n", screen.Hash());
        return 0;
    }
    const TOptions o = ParseOptions(argc, argv, 2);
    if (command == "settle") {
        TScreen screen(nullptr, o.region);
        const bool calm = screen.Settle(o.quietMs, o.timeoutS * 1e3, o.pid);
        std::printf("%016" PRIx64 "\n", screen.Hash());
        return calm ? 0 : 1;
    }
    if (command == "start")
        return Start(o);
    if (command == "cycle")
        return Cycle(o);
    if (command == "burst")
        return Burst(o);
    Die("unknown command " + command);
}
