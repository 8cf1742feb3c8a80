// zentrave-view-bench [FILE...]: time of showing a picture in the view
// (RGB conversion and the overlay collection pass) and of one full repaint
// with every layer drawn, on the corpus's 1080p and 2160p streams.

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BitstreamNavigator.h"
#include "common/TComPic.h"
#include "view/MainPaintWidget.h"
#include "view/collect/OverlayCollector.h"

namespace {

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void benchFile(const std::string& path)
{
    BitstreamNavigator nav;
    if (!nav.open(path) || !nav.current()) {
        std::printf("%s: cannot open\n", path.c_str());
        return;
    }
    // A P or B picture shows every kind of layer.
    TComPic* pic = nav.next();
    if (!pic)
        pic = nav.current();
    MainPaintWidget view;
    view.resize(int(pic->picWidth()), int(pic->picHeight()));
    constexpr int kRuns = 5;
    double setMs = 0;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        view.setPicture(pic);
        setMs += msSince(start);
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
    for (int mode : { 0, 1 }) {
        view.setDisplayMode(mode);
        for (int i = 0; i < kRuns; ++i) {
            const auto start = std::chrono::steady_clock::now();
            QImage target = view.grab().toImage();
            paintMs[mode] += msSince(start);
        }
    }
    std::printf("%s %ux%u: setPicture %.1f ms (collection pass %.1f ms), repaint prediction %.1f ms, repaint transform %.1f ms\n",
        path.c_str(), pic->picWidth(), pic->picHeight(), setMs / kRuns, passMs / kRuns, paintMs[0] / kRuns, paintMs[1] / kRuns);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
        files.emplace_back(argv[i]);
    if (files.empty())
        files = { std::string(ZENTRAVE_STREAMS) + "/hd1080.bin", std::string(ZENTRAVE_STREAMS) + "/uhd2160.bin" };
    for (const std::string& f : files)
        benchFile(f);
    return 0;
}
