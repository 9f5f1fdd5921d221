// The floor under the program's headless run, and the meter of both sides.
//
// "headlessrun_peer --draw <folder>" does what a headless run must at least do, with nothing of
// the program's: Cairo and Pango draw a 300x472 and a 1280x800 image of 200 labelled strips and
// Cairo writes both as PNG (launcher.png, panel.png) into the folder.
//
// "headlessrun_peer --measure <program> <arguments...>" starts the program, waits for it and
// prints "<CPU ns of every thread> <peak RSS in KiB>" from its rusage. Both sides of the benchmark
// are started through this small process: a child's peak RSS also holds whatever its parent had
// mapped when it was forked, so the benchmark (GTK and the whole program linked in) must not be
// that parent.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

constexpr int kStrips = 200;

bool drawImage(int width, int height, const std::string& path)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.15, 0.15, 0.17);
    cairo_paint(cr);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans 8");
    pango_layout_set_font_description(layout, font);
    // 200 strips in rows across the image, each a filled strip with its label above.
    const int columns = width >= 1000 ? 40 : 10;
    const int rows = (kStrips + columns - 1) / columns;
    const double stripWidth = double(width) / columns;
    const double stripHeight = double(height) / rows;
    for (int strip = 0; strip < kStrips; ++strip)
    {
        const double x = (strip % columns) * stripWidth;
        const double y = (strip / columns) * stripHeight;
        cairo_set_source_rgb(cr, 0.3, 0.3 + (strip % 32) * 0.01, 0.35);
        cairo_rectangle(cr, x + 2, y + 14, stripWidth - 4, stripHeight - 16);
        cairo_fill(cr);
        const std::string label = "Ch " + std::to_string(strip + 1);
        pango_layout_set_text(layout, label.c_str(), -1);
        cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
        cairo_move_to(cr, x + 2, y);
        pango_cairo_show_layout(cr, layout);
    }
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

int measure(char** argv)
{
    const pid_t child = ::fork();
    if (child < 0)
        return 3;
    if (child == 0)
    {
        // Only the timing line on standard output: the program's own lines go to the error stream.
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        ::execv(argv[0], argv);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 3;
    const long long cpuNs = (long long)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000000 +
                            (long long)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1000;
    std::printf("%lld %ld\n", cpuNs, usage.ru_maxrss);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--draw") == 0)
    {
        const std::string folder = argv[2];
        return drawImage(300, 472, folder + "/launcher.png") && drawImage(1280, 800, folder + "/panel.png")
                   ? 0
                   : 3;
    }
    if (argc >= 3 && std::strcmp(argv[1], "--measure") == 0)
        return measure(argv + 2);
    std::fprintf(stderr, "usage: %s --draw <folder> | --measure <program> <arguments...>\n", argv[0]);
    return 2;
}
