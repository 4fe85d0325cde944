// loadbench [FOLDER] [--runs N]: runs the game's start-up asset loader on FOLDER/data.bwp (the
// working folder by default) N times (5 by default), headless: over an OpenGL renderer without a
// device, so textures and vertex buffers are made in memory exactly as in the game and nothing is
// uploaded. The load runs on this thread (the game runs it on its worker thread); everything is
// unloaded between runs. Prints, for each step, its median and range over the runs in ms, then
// every run's total and the median total with its range. Fails when the load fails.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "os/files/Files.h"
#include "platform/WorkerThread.h"
#include "render/GLRenderer.h"
#include "shell/GameResources.h"
#include "shell/LoaderTask.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Times the steps of one load in order.
class StepTimer final : public LoaderProgress {
public:
    void start() { m_last = Clock::now(); }
    void stepDone(const char* step) override {
        times.emplace_back(step, msSince(m_last));
        m_last = Clock::now();
    }
    std::vector<std::pair<std::string, double>> times;

private:
    Clock::time_point m_last;
};

struct Spread {
    double median;
    double low;
    double high;
};

Spread spreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    return {median, values.front(), values.back()};
}

int usage() {
    std::fprintf(stderr, "usage: loadbench [FOLDER] [--runs N]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string folder = os::currentDirectory();
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (argv[i][0] != '-') {
            folder = argv[i];
        } else {
            return usage();
        }
    }
    if (runs < 1) {
        return usage();
    }
    os::setStartDirectory(folder);
    GLRenderer renderer(800, 600); // current, without a device

    std::vector<std::string> order;
    std::map<std::string, std::vector<double>> stepTimes;
    std::vector<double> totals;
    for (int run = 0; run < runs; ++run) {
        StepTimer timer;
        LoaderTask task(&timer);
        const Clock::time_point start = Clock::now();
        timer.start();
        task.run();
        const double total = msSince(start);
        if (!gLoaderDone.load(std::memory_order_acquire)) {
            std::fprintf(stderr, "loadbench: the load failed: %s\n", loaderFailure().c_str());
            unloadResources();
            return 1;
        }
        totals.push_back(total);
        for (const auto& [step, ms] : timer.times) {
            if (run == 0) {
                order.push_back(step);
            }
            stepTimes[step].push_back(ms);
        }
        unloadResources();
    }

    std::printf("%s/%s, %d runs\n", folder.c_str(), kDataArchiveFile, runs);
    std::printf("%-24s %9s %9s %9s\n", "step", "median", "min", "max");
    for (const std::string& step : order) {
        const Spread s = spreadOf(stepTimes[step]);
        std::printf("%-24s %9.2f %9.2f %9.2f\n", step.c_str(), s.median, s.low, s.high);
    }
    std::printf("totals (ms):");
    for (double t : totals) {
        std::printf(" %.1f", t);
    }
    const Spread s = spreadOf(totals);
    std::printf("\ntotal: median %.1f ms, range %.1f-%.1f ms\n", s.median, s.low, s.high);
    return 0;
}
