// Frame pacing of the panels: values go into the widgets at once, but a panel's window is
// drawn at most 30 times a second, each frame showing the latest values.
// Internal to the toolkit, its tests and benchmarks.
#pragma once
#include <cstdint>
#include <functional>

class QWidget;

namespace tk {

// A little over a thirtieth of a second, so that no second holds more than 30 frames.
constexpr int64_t FRAME_PERIOD_US = 34000;
constexpr int64_t LONG_AGO = INT64_MIN / 2;  // a time before any frame, without overflow

// Puts a panel's window under the pacing: its repaints wait for the next frame.
void PaceFrames(QWidget *window);
// Has the next frame call mark before it draws, unless widget is gone by then, and holds
// the widget's window's repaint for that frame: what mark repaints, that frame draws.
void MarkAtFrame(QWidget *widget, std::function<void()> mark);
// Draws the waiting repaints when a frame is due (event processing calls it).
void DrawDueFrame();
// Draws the waiting repaints now, due or not.
void DrawFrameNow();

int64_t FramesDrawn();  // frames drawn since the start, for benchmarks

// The clock the pacing reads, in microseconds; tests replace it to step frames by hand.
using FrameClock = int64_t (*)();
void SetFrameClock(FrameClock clock);  // nullptr: the steady clock again

}  // namespace tk
