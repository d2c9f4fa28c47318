// The interface of the trend picture's drawing, a module that dmm-read loads only for
// --plot, so that a run without a picture neither loads nor needs Qt.
#pragma once
#include <cstddef>
#include <cstdint>

// What the picture shows. Texts are UTF-8.
struct PlotData {
  const double *seconds;  // time of each point from the start
  const double *values;   // its value
  size_t count;           // points
  const char *title;      // the line above the picture
  const char *unit;       // unit of the values
  double min, max, mean;  // of all readings but the overloads
  uint64_t readings;      // readings taken
  uint64_t overloads;     // of them overloads, not drawn
};

// The module's one function, found by this name.
#define DMM_READ_PLOT_FUNCTION "DmmReadDrawTrend"
// Draws the picture as PNG into the open file fd. Returns 0, or -1 with a UTF-8 reason in
// error (errorSize bytes, NUL-terminated).
typedef int (*DrawTrendFunction)(int fd, const PlotData *data, char *error, size_t errorSize);
