// bench-needs: display
// Start-up: the time from launching a program to its main window being mapped, and its resident
// memory once idle after showing, for Quillon beside a bare Qt Widgets window, alternated in one run.
//
// "Mapped" is the X server's MapNotify for the program's top-level window, received by this process
// as an X client that watches the root window's substructure: the server sends it the moment it maps
// the window, so there is no polling interval in the figure (xdotool search --sync, by contrast,
// looks again every half second). The window is told from others by its _NET_WM_PID, which Qt sets
// before mapping. Times come from CLOCK_MONOTONIC, taken just before posix_spawn and as soon as poll
// returns with the event.
//
// Usage: bench_startup [--runs N] [--app PATH] [--peer PATH]   (DISPLAY must name an X server)

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

constexpr double MapTimeoutMs = 30000;
constexpr double IdleTimeoutMs = 10000;

double monotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void sleepMs(int ms)
{
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

struct Sample
{
    double mappedMs = 0;
    double rssMb = 0;
    std::string title;
};

struct Program
{
    std::string label;
    std::string path;
    std::vector<Sample> samples;
};

class MapWatcher
{
public:
    ~MapWatcher()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    bool open()
    {
        int screenNumber = 0;
        m_connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(m_connection))
            return false;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&it);
        m_root = it.data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        m_pidAtom = atom("_NET_WM_PID");
        m_nameAtom = atom("_NET_WM_NAME");
        m_utf8Atom = atom("UTF8_STRING");
        xcb_flush(m_connection);
        return true;
    }

    // Drops what earlier runs left queued (their unmap and destroy notifications).
    void drain()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            free(event);
    }

    // The moment the first top-level window of pid was mapped, and that window; nothing when the
    // program exited or the timeout passed first.
    std::optional<std::pair<double, xcb_window_t>> waitForMap(pid_t pid, double deadline)
    {
        pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        while (monotonicMs() < deadline) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                return std::nullopt;
            // Events may already sit in xcb's queue; poll() only sees the socket.
            double receivedAt = monotonicMs();
            xcb_generic_event_t *event = xcb_poll_for_event(m_connection);
            if (!event) {
                if (poll(&fd, 1, 50) <= 0)
                    continue;
                receivedAt = monotonicMs();
                event = xcb_poll_for_event(m_connection);
                if (!event) {
                    if (xcb_connection_has_error(m_connection))
                        return std::nullopt;
                    continue;
                }
            }
            std::unique_ptr<xcb_generic_event_t, decltype(&free)> owned(event, &free);
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
                continue;
            auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
            if (map->override_redirect || windowPid(map->window) != pid)
                continue;
            return std::make_pair(receivedAt, map->window);
        }
        return std::nullopt;
    }

    std::string title(xcb_window_t window)
    {
        std::string name = property(window, m_nameAtom, m_utf8Atom);
        return name.empty() ? property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) : name;
    }

private:
    xcb_atom_t atom(const char *name)
    {
        auto cookie = xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(m_connection, cookie, nullptr), &free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    pid_t windowPid(xcb_window_t window)
    {
        auto cookie = xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(m_connection, cookie, nullptr), &free);
        if (!reply || xcb_get_property_value_length(reply.get()) != 4)
            return -1;
        return pid_t(*static_cast<uint32_t *>(xcb_get_property_value(reply.get())));
    }

    std::string property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
    {
        auto cookie = xcb_get_property(m_connection, 0, window, name, type, 0, 1024);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(m_connection, cookie, nullptr), &free);
        if (!reply)
            return {};
        return std::string(static_cast<const char *>(xcb_get_property_value(reply.get())),
                           size_t(xcb_get_property_value_length(reply.get())));
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
    xcb_atom_t m_nameAtom = XCB_ATOM_NONE;
    xcb_atom_t m_utf8Atom = XCB_ATOM_NONE;
};

// utime + stime in clock ticks, from /proc/<pid>/stat (fields 14 and 15, counted after the name).
long long cpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::atoll(field.c_str());
        if (i == 15)
            stime = std::atoll(field.c_str());
    }
    return utime + stime;
}

// Idle: no CPU time used over half a second (five samples 100 ms apart).
bool waitForIdle(pid_t pid)
{
    const double deadline = monotonicMs() + IdleTimeoutMs;
    long long last = cpuTicks(pid);
    int quiet = 0;
    while (monotonicMs() < deadline) {
        sleepMs(100);
        const long long now = cpuTicks(pid);
        if (now < 0)
            return false;
        quiet = now == last ? quiet + 1 : 0;
        last = now;
        if (quiet >= 5)
            return true;
    }
    return false;
}

double vmRssMb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return double(std::atoll(line.c_str() + 6)) * 1024.0 / 1e6;
    }
    return -1;
}

void stop(pid_t pid)
{
    kill(pid, SIGTERM);
    const double deadline = monotonicMs() + 5000;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (monotonicMs() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return;
        }
        sleepMs(10);
    }
}

// The environment of every launch: the caller's, with the program's settings, data and caches in
// the benchmark's own folder (the user's stored settings are never read or written) and the X11
// platform whatever the caller had chosen.
std::vector<std::string> childEnvironment(const std::filesystem::path &home, int run)
{
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        for (const char *drop : {"XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME=", "XDG_RUNTIME_DIR=", "QT_QPA_PLATFORM="}) {
            if (entry.rfind(drop, 0) == 0)
                goto skip;
        }
        env.push_back(entry);
    skip:;
    }
    // A fresh, empty settings folder each run: every start sees the same (absent) stored state.
    const auto config = home / ("config-" + std::to_string(run));
    std::filesystem::create_directories(config);
    env.push_back("XDG_CONFIG_HOME=" + config.string());
    env.push_back("XDG_DATA_HOME=" + (home / "data").string());
    env.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
    env.push_back("XDG_RUNTIME_DIR=" + (home / "runtime").string());
    env.push_back("QT_QPA_PLATFORM=xcb");
    return env;
}

std::optional<Sample> measure(MapWatcher &watcher, const Program &program, const std::filesystem::path &home, int run)
{
    watcher.drain();
    std::vector<std::string> env = childEnvironment(home, run);
    std::vector<char *> envp;
    for (auto &entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string path = program.path;
    char *argv[] = {path.data(), nullptr};

    const std::string log = (home / "program.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);

    pid_t pid = 0;
    const double started = monotonicMs();
    const int error = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", path.c_str(), std::strerror(error));
        return std::nullopt;
    }
    const auto mapped = watcher.waitForMap(pid, started + MapTimeoutMs);
    if (!mapped) {
        std::fprintf(stderr, "%s: no window mapped (exited or timed out); its output is in %s\n", path.c_str(), log.c_str());
        stop(pid);
        return std::nullopt;
    }
    Sample sample;
    sample.mappedMs = mapped->first - started;
    sample.title = watcher.title(mapped->second);
    if (!waitForIdle(pid))
        std::fprintf(stderr, "%s: still busy after %.0f s; memory read anyway\n", path.c_str(), IdleTimeoutMs / 1000);
    sample.rssMb = vmRssMb(pid);
    stop(pid);
    return sample;
}

double quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    const double position = q * double(values.size() - 1);
    const auto below = size_t(position);
    const size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (position - double(below));
}

struct Summary
{
    double median, q1, q3, min, max;
};

Summary summarise(const std::vector<double> &values)
{
    return {quantile(values, 0.5), quantile(values, 0.25), quantile(values, 0.75),
            *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end())};
}

} // namespace

int main(int argc, char *argv[])
{
    int runs = 10;
    std::vector<Program> programs{{"quillon", QUILLON_APP_PATH, {}}, {"bare window", QUILLON_PEER_BAREWINDOW_PATH, {}}};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--app" && i + 1 < argc)
            programs[0].path = argv[++i];
        else if (arg == "--peer" && i + 1 < argc)
            programs[1].path = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--runs N] [--app PATH] [--peer PATH]\n", argv[0]);
            return 2;
        }
    }

    MapWatcher watcher;
    if (!std::getenv("DISPLAY") || !watcher.open()) {
        std::fprintf(stderr, "no X server to watch (DISPLAY); run it through scripts/run-bench.sh\n");
        return 2;
    }
    char pattern[] = "/tmp/quillon-bench-startup-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 2;
    }
    const std::filesystem::path home(pattern);
    std::filesystem::create_directories(home / "runtime");
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);

    std::printf("start-up to mapped window, X server %s, %d runs each, alternated after one warm-up run\n",
                std::getenv("DISPLAY"), runs);
    for (const Program &program : programs)
        std::printf("  %-12s %s\n", program.label.c_str(), program.path.c_str());

    int failures = 0;
    // Warm-up: the first start of each pays for cold file and font caches.
    for (const Program &program : programs) {
        if (!measure(watcher, program, home, 0))
            ++failures;
    }
    for (int run = 1; run <= runs && failures == 0; ++run) {
        // Swap the order every round so neither program always follows the other.
        for (size_t k = 0; k < programs.size(); ++k) {
            Program &program = programs[run % 2 ? k : programs.size() - 1 - k];
            if (auto sample = measure(watcher, program, home, run))
                program.samples.push_back(*sample);
            else
                ++failures;
        }
    }
    std::filesystem::remove_all(home);
    if (failures) {
        std::fprintf(stderr, "start-up benchmark failed\n");
        return 1;
    }

    std::printf("\n%-12s %-22s %9s %9s %17s %9s %14s\n", "program", "window title", "median", "IQR", "min-max",
                "runs", "VmRSS idle");
    std::vector<Summary> mapped, rss;
    for (const Program &program : programs) {
        std::vector<double> times, memory;
        for (const Sample &s : program.samples) {
            times.push_back(s.mappedMs);
            memory.push_back(s.rssMb);
        }
        mapped.push_back(summarise(times));
        rss.push_back(summarise(memory));
        const Summary &t = mapped.back();
        const Summary &m = rss.back();
        std::printf("%-12s %-22s %7.1fms %7.1fms %7.1f-%7.1fms %9zu %7.1f MB (%.1f-%.1f)\n", program.label.c_str(),
                    ("\"" + program.samples.front().title + "\"").c_str(), t.median, t.q3 - t.q1, t.min, t.max,
                    times.size(), m.median, m.min, m.max);
        std::printf("%-12s %-22s", "", "  each run (ms):");
        for (double v : times)
            std::printf(" %.1f", v);
        std::printf("\n");
    }
    const double ratio = mapped[0].median / mapped[1].median;
    std::printf("\nquillon / bare window, median time to mapped: %.2fx (target within 1.5x: %s)\n", ratio,
                ratio <= 1.5 ? "met" : "MISSED");
    std::printf("quillon VmRSS at idle, median: %.1f MB (target under 40 MB: %s)\n", rss[0].median,
                rss[0].median < 40.0 ? "met" : "MISSED");
    std::printf("RESULT startup mapped_ms_median=%.1f bare_mapped_ms_median=%.1f ratio=%.2f rss_mb_median=%.1f bare_rss_mb_median=%.1f\n",
                mapped[0].median, mapped[1].median, ratio, rss[0].median, rss[1].median);
    return 0;
}
