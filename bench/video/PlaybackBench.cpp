// Processor time (all threads, user and system) per second of video:
//   Playback720p_Ours:     the clip on a 1280x720 headless stage's video plane, in real time:
//                          demuxed, decoded, converted, uploaded and drawn each frame. Its
//                          counter `late` is the pictures shown after their turn or passed over.
//   Playback720p_Baseline: `ffmpeg -i clip -f null -`, decoding alone, in a process of its own.
// The clip (made once with the ffmpeg command, in $TMPDIR) is ten seconds long.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/app/Lib.hpp"
#include "kit/geom/Rectangle.hpp"
#include "kit/net/NetConnection.hpp"
#include "kit/video/NetStream.hpp"
#include "kit/video/StageVideo.hpp"
#include "runtime/core/Function.hpp"
#include "support/RatioReporter.hpp"

extern char** environ;

namespace {

constexpr double kSeconds = 10;

const std::string& clip() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string p = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestrin_bench_720p30.mp4";
        if (!std::filesystem::exists(p)) {
            const std::string make =
                "ffmpeg -y -v error -nostdin -f lavfi -i testsrc2=s=1280x720:r=30:d=10 -f lavfi -i "
                "sine=f=440:r=44100:d=10 -c:v libx264 -pix_fmt yuv420p -c:a aac '" +
                p + "'";
            if (std::system(make.c_str()) != 0) std::abort();
        }
        return p;
    }();
    return path;
}

double cpuSeconds(const rusage& u) {
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void playbackOurs(benchmark::State& state) {
    int64_t late = 0;
    for (auto _ : state) {
        setenv("KESTRIN_HEADLESS", "1", 1);
        unsetenv("KESTRIN_VIRTUAL_CLOCK");
        setenv("KESTRIN_FRAMES", std::to_string(int(kSeconds * 30) + 15).c_str(), 1);
        setenv("KESTRIN_SNAPSHOT", "", 1);
        nme::Lib::setExitAtEnd(false);
        rt::Ref<nme::NetStream> stream;
        rusage before{}, after{};
        auto loaded = rt::makeFunction(0, [&](rt::Args) {
            auto connection = rt::make<nme::NetConnection>();
            connection->connect(rt::String());
            stream = rt::make<nme::NetStream>(connection);
            auto* plane = nme::Lib::get_stage()->stageVideos->get(0).as<nme::StageVideo>();
            plane->set_viewPort(rt::make<nme::Rectangle>(0, 0, 1280, 720));
            plane->attachNetStream(stream);
            getrusage(RUSAGE_SELF, &before);
            stream->play(rt::Dynamic(rt::String(clip())));
            return rt::Dynamic();
        });
        nme::Lib::create(rt::Dynamic(loaded), 1280, 720, 30, 0, nme::Lib::RESIZABLE, rt::String("bench"), rt::Dynamic(),
                         rt::Dynamic());
        getrusage(RUSAGE_SELF, &after);
        late = stream->latePictures();
        nme::NetStream::closeAll();
        state.SetIterationTime((cpuSeconds(after) - cpuSeconds(before)) / kSeconds);
    }
    state.counters["late"] = double(late);
}

void playbackBaseline(benchmark::State& state) {
    const std::string path = clip();
    for (auto _ : state) {
        const char* argv[] = {"ffmpeg", "-v", "error", "-nostdin", "-i", path.c_str(), "-f", "null", "-", nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) std::abort();
        int status = 0;
        rusage used{};
        wait4(pid, &status, 0, &used);
        state.SetIterationTime(cpuSeconds(used) / kSeconds);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("Playback720p_Ours", playbackOurs)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
    benchmark::RegisterBenchmark("Playback720p_Baseline", playbackBaseline)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
    return bench::runWithRatios(argc, argv);
}
