// libstartsteps: preloaded into the program (LD_PRELOAD) to time its way from exec to the first
// picture without changing it. It stands in front of a few calls that cross from one library into
// another (so the dynamic linker lets it see them) and appends one line a step to the file named by
// BENCH_STEPS_LOG:
//
//   <step> <ms since exec> <minor page faults so far> [<ms the call took> [<what>]]
//
// with exec the time the launcher put in BENCH_EXEC_NS just before execve (CLOCK_MONOTONIC). Steps:
// main (all libraries loaded, relocated and initialised), qapplication (its construction), icon,
// show (showMaximized), exec (the event loop entered), dlopen (each library Qt loads at run time),
// fontconfig (each font query), resize (the window's backing store sized), paint (a backing-store
// paint, begin to end), flush (the painted pixels sent to the X server).
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int logFd = -1;
double execMs = 0;
int flushCount = 0;

double NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void Open()
{
    if (logFd >= 0)
        return;
    const char* path = std::getenv("BENCH_STEPS_LOG");
    const char* exec = std::getenv("BENCH_EXEC_NS");
    if (path == nullptr)
        return;
    logFd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    execMs = exec ? static_cast<double>(std::strtoll(exec, nullptr, 10)) / 1e6 : NowMs();
}

// One line; started is the call's start (or < 0 when the step is a moment, not a call).
void Step(const char* name, double started = -1, const char* what = nullptr)
{
    Open();
    if (logFd < 0)
        return;
    const double now = NowMs();
    char line[512];
    int n = 0;
    if (started < 0)
        n = std::snprintf(line, sizeof line, "%s %.3f %ld\n", name, now - execMs, MinorFaults());
    else
        n = std::snprintf(line, sizeof line, "%s %.3f %ld %.3f %s\n", name, started - execMs, MinorFaults(),
                          now - started, what ? what : "-");
    if (n > 0)
        (void)!write(logFd, line, static_cast<std::size_t>(n < static_cast<int>(sizeof line) ? n : sizeof line - 1));
}

template <typename F>
F Next(const char* symbol)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, symbol));
}

using TMain = int (*)(int, char**, char**);
TMain realMain = nullptr;

int TimedMain(int argc, char** argv, char** envp)
{
    Step("main");
    return realMain(argc, argv, envp);
}

}  // namespace

extern "C" {

int __libc_start_main(TMain main, int argc, char** argv, void (*init)(), void (*fini)(), void (*rtldFini)(),
                      void* stackEnd)
{
    using TStart = int (*)(TMain, int, char**, void (*)(), void (*)(), void (*)(), void*);
    realMain = main;
    return Next<TStart>("__libc_start_main")(TimedMain, argc, argv, init, fini, rtldFini, stackEnd);
}

void* dlopen(const char* file, int mode)
{
    const double t0 = NowMs();
    void* handle = Next<void* (*)(const char*, int)>("dlopen")(file, mode);
    Step("dlopen", t0, file ? file : "-");
    return handle;
}

// QApplication::QApplication(int&, char**, int)
void _ZN12QApplicationC1ERiPPci(void* self, int& argc, char** argv, int flags)
{
    const double t0 = NowMs();
    Next<void (*)(void*, int&, char**, int)>("_ZN12QApplicationC1ERiPPci")(self, argc, argv, flags);
    Step("qapplication", t0);
}

// QIcon::addFile(const QString&, const QSize&, QIcon::Mode, QIcon::State)
void _ZN5QIcon7addFileERK7QStringRK5QSizeNS_4ModeENS_5StateE(void* self, const void* name, const void* size, int mode,
                                                             int state)
{
    const double t0 = NowMs();
    Next<void (*)(void*, const void*, const void*, int, int)>(
        "_ZN5QIcon7addFileERK7QStringRK5QSizeNS_4ModeENS_5StateE")(self, name, size, mode, state);
    Step("icon", t0);
}

// QWidget::showMaximized()
void _ZN7QWidget13showMaximizedEv(void* self)
{
    const double t0 = NowMs();
    Next<void (*)(void*)>("_ZN7QWidget13showMaximizedEv")(self);
    Step("show", t0);
}

// QApplication::exec()
int _ZN12QApplication4execEv()
{
    Step("exec");
    return Next<int (*)()>("_ZN12QApplication4execEv")();
}

// QBackingStore::resize(const QSize&)
void _ZN13QBackingStore6resizeERK5QSize(void* self, const int* size)
{
    const double t0 = NowMs();
    Next<void (*)(void*, const int*)>("_ZN13QBackingStore6resizeERK5QSize")(self, size);
    char what[64];
    std::snprintf(what, sizeof what, "%dx%d", size[0], size[1]);
    Step("resize", t0, what);
}

double paintStarted = -1;

// QBackingStore::beginPaint(const QRegion&) and endPaint(): one paint of the window into its store.
void _ZN13QBackingStore10beginPaintERK7QRegion(void* self, const void* region)
{
    paintStarted = NowMs();
    Next<void (*)(void*, const void*)>("_ZN13QBackingStore10beginPaintERK7QRegion")(self, region);
    Step("begin", paintStarted);
}

void _ZN13QBackingStore8endPaintEv(void* self)
{
    Next<void (*)(void*)>("_ZN13QBackingStore8endPaintEv")(self);
    Step("paint", paintStarted);
}

// QBackingStore::flush(const QRegion&, QWindow*, const QPoint&): the painted pixels sent to the X server.
void _ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint(void* self, const void* region, void* window,
                                                           const void* offset)
{
    const double t0 = NowMs();
    Next<void (*)(void*, const void*, void*, const void*)>("_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint")(
        self, region, window, offset);
    if (flushCount++ < 20)
        Step("flush", t0);
}

// FcFontList, FcFontSort, FcFontMatch and FcInit: what the font database asks of fontconfig.
void* FcFontList(void* config, void* pattern, void* objects)
{
    const double t0 = NowMs();
    void* set = Next<void* (*)(void*, void*, void*)>("FcFontList")(config, pattern, objects);
    Step("fontconfig", t0, "FcFontList");
    return set;
}

int FcInit()
{
    const double t0 = NowMs();
    const int ok = Next<int (*)()>("FcInit")();
    Step("fontconfig", t0, "FcInit");
    return ok;
}

void* FcFontSort(void* config, void* pattern, int trim, void** csp, int* result)
{
    const double t0 = NowMs();
    void* set = Next<void* (*)(void*, void*, int, void**, int*)>("FcFontSort")(config, pattern, trim, csp, result);
    Step("fontconfig", t0, "FcFontSort");
    return set;
}

void* FcFontMatch(void* config, void* pattern, int* result)
{
    const double t0 = NowMs();
    void* font = Next<void* (*)(void*, void*, int*)>("FcFontMatch")(config, pattern, result);
    Step("fontconfig", t0, "FcFontMatch");
    return font;
}

}  // extern "C"
