// zentrave-view-bench [FILE...]: time of showing a picture in the view
// (RGB conversion and the overlay collection pass) and of one full repaint
// with every layer drawn, on the corpus's 1080p and 2160p streams; latency
// of Next (decode and show) and of Previous in the middle of the stream (a
// seek back to its random-access point); and the time from open to the first
// picture on a file of about 1 GB made by repeating the first stream
// (ZENTRAVE_BENCH_BIG_MB sets the size, 0 skips it). In the window: Next from
// click to picture with and without decode-ahead, Previous from the middle,
// and the processor time per picture of a walk through the whole stream.

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "BitstreamNavigator.h"
#include "app/Zentrave.h"
#include "common/TComPic.h"
#include "common/TComPicYuv.h"
#include "common/TComSPS.h"
#include "navigation/DecodeAhead.h"
#include "navigation/PictureCache.h"
#include "stats/gather/FrameStatistics.h"
#include "view/MainPaintWidget.h"
#include "view/RgbImagePool.h"
#include "view/collect/OverlayCollector.h"
#include "view/collect/PictureToRgb.h"

#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

namespace {

// The results; standard output takes the decoders' log lines and is dropped.
FILE* g_out = stdout;

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void benchFile(const std::string& path)
{
    BitstreamNavigator nav;
    if (!nav.open(path) || !nav.current()) {
        std::fprintf(g_out, "%s: cannot open\n", path.c_str());
        return;
    }
    // A P or B picture shows every kind of layer.
    TComPic* pic = nav.next();
    if (!pic)
        pic = nav.current();
    MainPaintWidget view;
    view.resize(int(pic->picWidth()), int(pic->picHeight()));
    // With the statistics pass, as in the window.
    FrameStatistics statistics {};
    view.setStatistics(&statistics);
    constexpr int kRuns = 5;
    // The first call takes a new image buffer and sets up the collection
    // pass. Then, as in the window while the cache keeps the shown images,
    // each call needs a new buffer: straight after the previous call (the
    // view's ready buffers still being faulted in), and with them ready (as
    // after the pause between two steps in the window). Then, as when
    // stepping without a cache, the image given up by one call is reused by
    // the next.
    std::vector<QImage> held;
    auto start = std::chrono::steady_clock::now();
    view.setPicture(pic);
    const double firstMs = msSince(start);
    held.push_back(view.image());
    start = std::chrono::steady_clock::now();
    view.setPicture(pic);
    const double backToBackMs = msSince(start);
    held.push_back(view.image());
    double readyMs = 0;
    for (int i = 0; i < kRuns; ++i) {
        RgbImagePool::waitReady(view.image().width(), view.image().height());
        start = std::chrono::steady_clock::now();
        view.setPicture(pic);
        readyMs += msSince(start);
        held.push_back(view.image());
    }
    held.clear();
    double setMs = 0;
    for (int i = 0; i < kRuns; ++i) {
        start = std::chrono::steady_clock::now();
        view.setPicture(pic);
        setMs += msSince(start);
    }
    // The RGB conversion alone, on every processor and on one.
    double convertMs[2] = {};
    {
        const TComPicYuv& yuv = *pic->reconstruction();
        QImage rgb(yuv.width(COMPONENT_Y), yuv.height(COMPONENT_Y), QImage::Format_RGB32);
        // One untimed run first: a fresh image's page faults are not conversion.
        convertPictureToRgb(
            yuv, pic->sps().bitDepths[0], reinterpret_cast<uint32_t*>(rgb.bits()), rgb.bytesPerLine() / 4, 1);
        for (int threads : { 0, 1 }) {
            for (int i = 0; i < kRuns; ++i) {
                const auto start = std::chrono::steady_clock::now();
                convertPictureToRgb(yuv, pic->sps().bitDepths[0], reinterpret_cast<uint32_t*>(rgb.bits()),
                    rgb.bytesPerLine() / 4, threads);
                convertMs[threads] += msSince(start);
            }
        }
    }
    // The collection pass alone, as a click runs it.
    OverlayCollector collector;
    OverlayLayers layers;
    SelectionInfo selection;
    double passMs = 0;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        collector.collect(pic, SelectionProbe { true, 100, 100 }, layers, selection, nullptr);
        passMs += msSince(start);
    }
    double paintMs[2] = {};
    // Into one surface, as the window's backing store is reused between paints.
    QImage surface(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (int mode : { 0, 1 }) {
        view.setDisplayMode(mode);
        view.render(&surface);
        for (int i = 0; i < kRuns; ++i) {
            const auto start = std::chrono::steady_clock::now();
            view.render(&surface);
            paintMs[mode] += msSince(start);
        }
    }
    std::fprintf(g_out,
        "%s %ux%u: setPicture %.1f ms (first %.1f ms; into a new image %.1f ms with the view's buffers "
        "ready, %.1f ms straight after the previous call; conversion %.1f ms, %.1f ms on one thread; "
        "collection pass %.1f ms), repaint prediction %.1f ms, repaint transform %.1f ms\n",
        path.c_str(), pic->picWidth(), pic->picHeight(), setMs / kRuns, firstMs, readyMs / kRuns,
        backToBackMs, convertMs[0] / kRuns, convertMs[1] / kRuns, passMs / kRuns, paintMs[0] / kRuns,
        paintMs[1] / kRuns);
}

// Next: decode of the following picture plus setPicture, averaged over up
// to ten steps. Previous: from the middle picture back one, which seeks to
// the random-access point before it and decodes up to the picture.
// On one thread and on the window's count (one per core).
void benchSteps(const std::string& path, int threads)
{
    BitstreamNavigator nav;
    nav.threads = threads;
    if (!nav.open(path) || !nav.current())
        return;
    MainPaintWidget view;
    int steps = 0;
    double nextMs = 0;
    for (; steps < 10; ++steps) {
        const auto start = std::chrono::steady_clock::now();
        TComPic* pic = nav.next();
        if (!pic)
            break;
        view.setPicture(pic);
        nextMs += msSince(start);
    }
    int last = nav.frameIndex();
    while (nav.next())
        last = nav.frameIndex();
    const int middle = (last + 1) / 2;
    double previousMs = -1;
    if (middle > 0 && nav.goTo(middle)) {
        view.setPicture(nav.current());
        const auto start = std::chrono::steady_clock::now();
        if (TComPic* pic = nav.previous()) {
            view.setPicture(pic);
            previousMs = msSince(start);
        }
    }
    std::fprintf(g_out,
        "%s, %d thread%s: Next %.1f ms (mean of %d, decode and setPicture, no decode-ahead), "
        "Previous from picture %d of %d %.1f ms\n",
        path.c_str(), threads, threads == 1 ? "" : "s", steps ? nextMs / steps : 0.0, steps, middle, last + 1,
        previousMs);
}

// Runs events until the signal comes; false after two minutes without it.
template <typename Signal> bool waitFor(Zentrave& window, Signal signal)
{
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    bool came = false;
    auto connection = QObject::connect(&window, signal, &loop, [&] {
        came = true;
        loop.quit();
    });
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(120000);
    loop.exec();
    QObject::disconnect(connection);
    return came;
}

bool waitIdle(Zentrave& window)
{
    while (window.isBusy())
        if (!waitFor(window, &Zentrave::navigationIdle))
            return false;
    return true;
}

bool waitAhead(Zentrave& window)
{
    while (!window.decodeAhead()->idle())
        if (!waitFor(window, &Zentrave::decodeAheadProgressed))
            return false;
    return true;
}

// Open of a large file: until the first picture is decoded, with the index
// built in the background, and with the whole index built first.
void benchBigOpen(const std::string& source, size_t megabytes)
{
    std::ifstream in(source, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return;
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/zentrave-view-bench-big.bin";
    {
        std::ofstream out(path, std::ios::binary);
        for (size_t written = 0; written < megabytes << 20; written += bytes.size())
            out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    // Read once so both runs find the file in the page cache.
    {
        BitstreamNavigator warm;
        warm.open(path, false);
    }
    for (bool background : { true, false }) {
        BitstreamNavigator nav;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = nav.open(path, background) && nav.current();
        const double firstMs = msSince(start);
        const size_t entries = nav.nalIndex().size();
        const double indexedMs = msSince(start);
        std::fprintf(g_out,
            "%zu MB of %s: first picture %.1f ms after open (%s), whole index %.1f ms (%zu entries)%s\n",
            megabytes, source.c_str(), firstMs, background ? "index in the background" : "index first",
            indexedMs, entries, ok ? "" : " FAILED");
    }
    {
        Zentrave window(nullptr, Zentrave::StartNotice::Skip);
        const auto start = std::chrono::steady_clock::now();
        window.openBitstream(QString::fromStdString(path));
        const bool ok = waitFor(window, &Zentrave::pictureShown);
        const double firstMs = msSince(start);
        std::fprintf(g_out, "%zu MB of %s in the window: first picture shown %.1f ms after open%s\n",
            megabytes, source.c_str(), firstMs, ok ? "" : " FAILED");
        waitIdle(window);
    }
    std::remove(path.c_str());
}

// The window as the user has it: Next from click to the picture on screen,
// with the pictures decoded ahead (after decode-ahead caught up) and without
// a cache (decode, conversion and collection each time); Previous from the
// middle of the stream, from the cache and without it.
void benchWindowSteps(const std::string& path)
{
    for (bool ahead : { false, true }) {
        Zentrave window(nullptr, Zentrave::StartNotice::Skip);
        window.resize(1280, 800);
        window.setCacheBudget(ahead ? PictureCache::kDefaultBudgetMb << 20 : 0);
        window.openBitstream(QString::fromStdString(path));
        if (!waitIdle(window) || window.shownIndex() != 0) {
            std::fprintf(g_out, "%s: cannot open in the window\n", path.c_str());
            return;
        }
        auto* next = window.findChild<QPushButton*>(QStringLiteral("pushButtonNextFrame"));
        auto* previous = window.findChild<QPushButton*>(QStringLiteral("pushButtonPrevFrame"));
        int steps = 0;
        double nextMs = 0;
        for (; steps < 10; ++steps) {
            if (ahead && !waitAhead(window))
                break;
            const int32_t before = window.shownIndex();
            const auto start = std::chrono::steady_clock::now();
            next->click();
            while (window.shownIndex() == before && window.isBusy())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            nextMs += msSince(start);
            if (!waitIdle(window) || window.shownIndex() != before + 1)
                break;
        }
        const int32_t count = int32_t(window.pictureTable().pictures().size());
        const int32_t middle = count / 2;
        window.goToOutputIndex(middle);
        waitIdle(window);
        if (ahead) {
            // Walk there so that the pictures before it were shown and kept.
            window.goToOutputIndex(middle - 3);
            waitIdle(window);
            for (int i = 0; i < 3; i++) {
                waitAhead(window);
                next->click();
                waitIdle(window);
            }
        }
        double previousMs = -1;
        if (window.shownIndex() == middle) {
            const auto start = std::chrono::steady_clock::now();
            previous->click();
            while (window.shownIndex() == middle && window.isBusy())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            previousMs = msSince(start);
            waitIdle(window);
        }
        std::fprintf(g_out,
            "%s in the window, %s: Next %.1f ms (mean of %d, click to picture shown), Previous from picture "
            "%d of %d %.1f ms\n",
            path.c_str(), ahead ? "decode-ahead" : "no cache", steps ? nextMs / steps : 0.0, steps, middle,
            count, previousMs);
    }
}

double cpuMsNow()
{
    struct rusage usage { };
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Processor time of the whole process (every thread) from open through
// Next to the last picture, each step once the window and decode-ahead are
// idle, per picture stepped to.
void benchWindowCpu(const std::string& path)
{
    Zentrave window(nullptr, Zentrave::StartNotice::Skip);
    window.resize(1280, 800);
    auto* next = window.findChild<QPushButton*>(QStringLiteral("pushButtonNextFrame"));
    const double start = cpuMsNow();
    const auto wallStart = std::chrono::steady_clock::now();
    window.openBitstream(QString::fromStdString(path));
    if (!waitIdle(window) || !waitAhead(window))
        return;
    int steps = 0;
    for (;;) {
        const int32_t before = window.shownIndex();
        next->click();
        if (!waitIdle(window) || !waitAhead(window) || window.shownIndex() == before)
            break;
        steps++;
    }
    const double cpu = cpuMsNow() - start;
    std::fprintf(g_out,
        "%s in the window, open and Next to the end: %.1f ms processor time per picture (%d steps, "
        "%.0f ms in all, %.0f ms wall)\n",
        path.c_str(), steps ? cpu / (steps + 1) : 0.0, steps, cpu, msSince(wallStart));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (FILE* out = fdopen(dup(STDOUT_FILENO), "w"); out && std::freopen("/dev/null", "w", stdout)) {
        std::setvbuf(out, nullptr, _IOLBF, 0);
        g_out = out;
    }
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
        files.emplace_back(argv[i]);
    if (files.empty())
        files = { std::string(ZENTRAVE_STREAMS) + "/hd1080.bin",
            std::string(ZENTRAVE_STREAMS) + "/uhd2160.bin" };
    for (const std::string& f : files)
        benchFile(f);
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    for (const std::string& f : files)
        for (int threads : { 1, cores })
            benchSteps(f, threads);
    for (const std::string& f : files)
        benchWindowSteps(f);
    for (const std::string& f : files)
        benchWindowCpu(f);
    const char* big = std::getenv("ZENTRAVE_BENCH_BIG_MB");
    const long megabytes = big ? std::atol(big) : 1024;
    if (megabytes > 0)
        benchBigOpen(files.front(), size_t(megabytes));
    return 0;
}
