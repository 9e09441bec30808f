#!/usr/bin/python3
"""Prints the benchmark table from the "size key value" lines that bench/run gathers."""

import statistics
import sys


def load(path):
    """Each figure's median over the runs that gave it."""
    runs = {}
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3:
                runs.setdefault((parts[0], parts[1]), []).append(float(parts[2]))
    return {key: statistics.median(found) for key, found in runs.items()}


# As in bench/BenchWindows.h and bench/run: the client's default window first.
DEFAULT_WINDOW = "1036x716"
WINDOWS = [DEFAULT_WINDOW, "1280x800", "900x700", "area440x960"]


def cpu_target(size):
    return 1.30 if size == "720x1600" else 1.15


def size_of(width, height):
    return "-" if width is None or height is None else "%dx%d" % (width, height)


def row(name, client, reference, target=""):
    def fmt(v):
        return "-" if v is None else ("%.0f" % v if abs(v) >= 100 else "%.2f" % v)
    ratio = "-"
    if client is not None and reference:
        ratio = "%.2f" % (client / reference)
    return [name, fmt(client), fmt(reference), ratio, target]


def main():
    values = load(sys.argv[1])
    sizes = sorted({size for size, _ in values if "x" in size}, key=lambda s: -int(s.split("x")[0]))
    rows = []
    for size in sizes:
        v = lambda key: values.get((size, key))
        rows.append(["%s (%d frames, %.1f MB)" % (size, v("ref.frames") or 0, v("ref.stream_mb") or 0), "", "", "", ""])
        # The decoder alone measured in the client's process around its run (same load), else the reference run's.
        alone = v("client.throughput.decoder_alone_fps") or v("ref.decode_fps")
        rows.append(row("  throughput, fps (decode loop vs decoder alone)", v("client.throughput.decode_fps"),
                        alone, ">= 0.95"))
        rows.append(row("  frames painted per s at full speed vs swscale at full size",
                        v("client.throughput.paint_fps"), v("ref.convert_fps")))
        period = 1000 / 60
        for p in ("p50", "p95", "p99"):
            target = ""
            if p == "p50" and v("ref.decode_ms.p50"):
                target = "<= %.2f (ref + 1.5)" % (v("ref.decode_ms.p50") + 1.5)
            if p == "p99":
                target = "< %.1f" % period
            rows.append(row("  latency %s, ms (last byte sent to end of paint vs decode)" % p,
                            v("client.latency.ms." + p), v("ref.decode_ms." + p), target))
        rows.append(row("  latency max, ms", v("client.latency.max_ms"), None, ""))
        rows.append(row("  frame 0 on screen, ms after its last byte (vs a fresh decoder's frame 0)",
                        v("client.latency.frame0_ms"), v("ref.decode_ms.frame0"), "<= 30"))
        rows.append(row("  frames never painted at 60 fps", v("client.latency.frames_dropped"), None, "0"))
        rows.append(row("  frames painted later than one frame period", v("client.latency.late_frames"), None, ""))
        rows.append(row("  paints showing no frame of the stream", v("client.latency.paints_unidentified"), None, "0"))
        rows.append(row("  paints going back to an older frame", v("client.latency.paints_out_of_order"), None, "0"))
        if v("client.control.ms.p50") is not None:
            for p in ("p50", "p99"):
                rows.append(row("  control %s, ms (mouse event to bytes at phone vs bare socket)" % p,
                                v("client.control.ms." + p), v("client.control.floor_ms." + p),
                                "<= 1" if p == "p99" else ""))
            events = v("client.control.events") or 0
            rows.append(row("  mouse events without their message at the phone",
                            events - (v("client.control.messages") or 0), None, "0"))
        default = "ref@" + DEFAULT_WINDOW
        floor = v(default + ".cpu_shown_ms_per_frame")
        rows.append(row("  CPU per displayed frame, ms (whole client vs decode + convert to the shown size)",
                        v("client.latency.cpu_ms_per_frame"), floor, "<= %.2f" % cpu_target(size)))
        rows.append(row("  CPU per frame of decode + convert at full size (the other reference)",
                        v("ref.cpu_ms_per_frame"), floor))
        rss = v("client.latency.peak_rss_mb")
        ref_rss = v("rssref.peak_rss_mb")
        rows.append(row("  peak RSS, MB (client vs decode + convert to the shown size only, no Qt; "
                        "each less its stream copies)",
                        None if rss is None else rss - (v("client.latency.bench_data_mb") or 0),
                        None if ref_rss is None else ref_rss - (v("rssref.bench_data_mb") or 0), "<= 1.30"))
        floor = v("floor.peak_rss_mb")
        ref_start = v("rssref.start_rss_mb")
        rows.append(row("    of which the window with no session, MB (vs the reference before it reads)", floor, ref_start))
        if None not in (rss, ref_rss, floor, ref_start):
            rows.append(row("    the video path alone, MB (client less that window vs reference less its start)",
                            rss - (v("client.latency.bench_data_mb") or 0) - floor,
                            ref_rss - (v("rssref.bench_data_mb") or 0) - ref_start))
        for window in WINDOWS:
            mode = "client.latency" if window == DEFAULT_WINDOW else "client.latency@" + window
            ref = "ref@" + window
            name = ("image control alone %s" % window[4:]) if window.startswith("area") else ("window %s" % window)
            rows.append(["  %s: image control %s, picture %s" % (
                name, size_of(v(mode + ".canvas_width"), v(mode + ".canvas_height")),
                size_of(v(ref + ".shown_width"), v(ref + ".shown_height"))), "", "", "", ""])
            rows.append(row("    CPU per displayed frame, ms (vs decode + convert to this picture size)",
                            v(mode + ".cpu_ms_per_frame"), v(ref + ".cpu_shown_ms_per_frame"),
                            "<= %.2f" % cpu_target(size) if window == DEFAULT_WINDOW else ""))
            rows.append(row("    paints of a frame drawn scaled, not 1:1", v(mode + ".paints_drawn_scaled"), None, "0"))
            rows.append(row("    latency p50, ms (vs decode)", v(mode + ".ms.p50"), v("ref.decode_ms.p50")))
            rows.append(row("    latency p99, ms", v(mode + ".ms.p99"), None, "< %.1f" % period))
            rows.append(row("    frames never painted at 60 fps", v(mode + ".frames_dropped"), None, "0"))
            rows.append(row("    paints showing no frame of the stream", v(mode + ".paints_unidentified"), None, "0"))
        if v("client.loaded.frames_dropped") is not None:
            frames = v("ref.frames") or 1
            rows.append(row("  loaded (all cores but one busy): frames never painted, %",
                            100 * v("client.loaded.frames_dropped") / frames, None, "< 2"))
            rows.append(row("  loaded: latency p50, ms", v("client.loaded.ms.p50"), v("ref.decode_ms.p50")))
            rows.append(row("  loaded: latency p99, ms", v("client.loaded.ms.p99"), None, "< %.1f" % period))
    s = lambda key: values.get(("startup", "startup." + key))
    if s("runs"):
        rows.append(["start-up on the simulated phone through the real adb (median of %d)" % s("runs"), "", "", "", ""])
        for key, name in (("push_ms", "push of the server archive"), ("tunnel_ms", "reverse tunnel and listen"),
                          ("launch_ms", "server launch command started"),
                          ("device_info_ms", "server up, both connections, device information"),
                          ("routes_ms", "connected notification (the routes command ran beside the server's start)"),
                          ("first_frame_ms", "first frame painted")):
            rows.append(row("  %s, ms" % name, s(key), None))
        rows.append(row("  Open to first painted frame, ms", s("total_ms"), None, "<= 200"))
    header = ["measure", "client", "reference", "ratio", "target"]
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(5)]
    line = lambda r: "  ".join(str(c).ljust(w) if i == 0 else str(c).rjust(w) for i, (c, w) in enumerate(zip(r, widths)))
    print(line(header))
    print("  ".join("-" * w for w in widths))
    for r in rows:
        print(line(r))
    print("\nLate and never-painted frames are named on stderr. Unless a window is named, the client runs in its"
          "\ndefault window (%s). It converts to the size it shows the picture at; the reference does the same"
          "\n(decode + swscale to that size), and also at full size. The latency ends when the paint into Qt's back"
          "\nbuffer ends (offscreen: the copy to the screen is not measured). A figure measured more than once is"
          "\nthe median of its runs." % DEFAULT_WINDOW)


if __name__ == "__main__":
    main()
