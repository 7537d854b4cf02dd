// The host program: finds the project folder beside itself, opens the main window through the
// engine and runs the loop. It links no toolkit.
#include "velmo_engine.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string programFolder()
{
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    std::string path(buf, size_t(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash);
}

void quitAfterFirstFrame(void*)
{
    // Start-up measurements only: the bench times the frame by this mark, not by the exit.
    if (const char* fd = std::getenv("VELMO_FRAME_FD"))
        (void)!write(std::atoi(fd), "f", 1);
    velmo_engine_quit();
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = programFolder();
    if (folder.empty())
        return 1;
    const std::string data = folder + "/data";
    const std::string assets = data + "/assets";
    const std::string icu = data + "/icudtl.dat";
    const std::string app = data + "/app.so";
    std::vector<const char*> args(argv + (argc > 0 ? 1 : 0), argv + argc);

    velmo_project project{};
    project.struct_size = sizeof project;
    project.assets_path = assets.c_str();
    project.icu_data_path = icu.c_str();
    project.app_library_path = app.c_str();
    project.argc = int(args.size());
    project.argv = args.data();

    velmo_toplevel* top = velmo_toplevel_open("Velmo", 10, 10, 1280, 720, &project);
    if (!top)
        return 1;
    if (std::getenv("VELMO_EXIT_AFTER_FIRST_FRAME"))
        velmo_toplevel_set_next_frame_callback(top, quitAfterFirstFrame, nullptr);
    velmo_toplevel_set_quit_when_closed(top, 1);
    velmo_toplevel_show(top);
    velmo_engine_run_loop();
    velmo_toplevel_destroy(top);
    return 0;
}
