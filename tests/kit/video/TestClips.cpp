/*
 * Builds the test clips on first request by running the ffmpeg command line, and remembers each
 * finished path by name so a clip is encoded at most once per process. The file name alone chooses
 * the filter graph, the audio input and the encoders. All files go in one folder under the test's
 * temporary directory. truncatedPath builds on clipPath's colour clip, so it encodes that clip too
 * if it is not yet made.
 */
#include "TestClips.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace video_test {

namespace {

const char* kThreeColours =
    "color=c=red:s=64x48:r=25:d=1[r];color=c=lime:s=64x48:r=25:d=1[g];color=c=blue:s=64x48:r=25:d=1[b];"
    "[r][g][b]concat=n=3:v=1:a=0,format=yuv420p[v]";
const char* kQuarters =
    "color=c=red:s=64x48:r=25:d=1,drawbox=x=32:y=0:w=32:h=24:color=blue:t=fill,"
    "drawbox=x=0:y=24:w=32:h=24:color=lime:t=fill,drawbox=x=32:y=24:w=32:h=24:color=white:t=fill,format=yuv420p[v]";

std::string folder() {
    // The static lambda runs once; the process id in the folder name keeps test processes running
    // side by side from writing over each other's clips.
    static const std::string dir = [] {
        std::string d = testing::TempDir() + "kestrin_video_clips_" + std::to_string(getpid());
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// Only the extension matters: any name not ending in .webm or .ogv, such as "quarters.mp4" or
// "silent.mp4", gets the h264 and aac encoders.
std::string encoders(const std::string& name) {
    if (name.ends_with(".webm")) return "-c:v libvpx -b:v 200k -c:a libvorbis";
    if (name.ends_with(".ogv")) return "-c:v libtheora -c:a libvorbis";
    return "-c:v libx264 -c:a aac";
}

void make(const std::string& name, const std::string& path) {
    // A silent clip drops both the sine input and "-map 0:a", so its output holds the video stream
    // only; "quarters.mp4" is the one name that takes the still graph, every other name the three
    // colours.
    const bool silent = name == "silent.mp4" || name == "quarters.mp4";
    const std::string graph = name == "quarters.mp4" ? kQuarters : kThreeColours;
    // "-g 25" at the graph's 25 frames a second puts a key frame every second; "-y" lets a rerun
    // overwrite the file.
    const std::string command = "ffmpeg -y -v error -nostdin " +
                                (silent ? std::string() : std::string("-f lavfi -i sine=f=440:r=44100:d=3 ")) +
                                "-filter_complex '" + graph + "' -map '[v]' " + (silent ? "" : "-map 0:a ") + "-g 25 " +
                                encoders(name) + " '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace

std::string clipPath(const std::string& name) {
    // Keyed by clip name; a second call for the same name returns the stored path without running
    // ffmpeg again.
    static std::map<std::string, std::string> made;
    auto found = made.find(name);
    if (found != made.end()) return found->second;
    const std::string path = folder() + "/" + name;
    make(name, path);
    return made[name] = path;
}

std::string garbagePath() {
    const std::string path = folder() + "/garbage.mp4";
    std::ofstream out(path, std::ios::binary);
    // The bytes come from a fixed formula, so every call rewrites the same 20000 bytes.
    for (int i = 0; i < 20000; ++i) out.put(char((i * 7919 + 13) % 251));
    return path;
}

std::string truncatedPath() {
    const std::string whole = clipPath("colours.mp4"), path = folder() + "/truncated.mp4";
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Integer halving: a 10001-byte clip keeps its first 5000 bytes.
    std::ofstream(path, std::ios::binary).write(bytes.data(), long(bytes.size() / 2));
    return path;
}

}  // namespace video_test
