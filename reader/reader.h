// dmm-read: readings of a multimeter from the command line, through the driver and the
// discovery rules of the panel. The folder's shared variables and procedures.
#pragma once
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include "platform/visa/visatype.h"

// Exit codes of the program.
constexpr int EXIT_DONE = 0;        // the readings asked for were taken (or the run was stopped)
constexpr int EXIT_INSTRUMENT = 1;  // an instrument, driver, VISA or output failure
constexpr int EXIT_USAGE = 2;       // the command line cannot be carried out as given

enum OutputFormat { FORMAT_CSV, FORMAT_JSONL };
enum SummaryForm { SUMMARY_TEXT, SUMMARY_JSON };

// The header line of the CSV lines.
inline constexpr char CSV_HEADER[] = "time,elapsed,value,unit,overload\n";

// One measurement function as the command line names it; the call that sets its range is
// in measurement/range_calls.h.
struct ReaderFunction {
  const char *name;     // option value: dcv, dci, res, fres
  int16_t code;         // driver function code
  const char *unit;     // unit in the CSV and JSON lines
  const char *unitRu;   // unit on the terminal and in the plot
  const char *title;    // what it measures, for the plot
};

// The command line, once parsed.
struct ReaderOptions {
  bool list;                        // --list
  const char *resource;             // RESOURCE; nullptr: the only supported instrument
  const ReaderFunction *function;   // --function
  double range;                     // --range; 0 means auto
  int16_t autozero;                 // --autozero
  int16_t autoimp;                  // --autoimp
  uint64_t count;                   // --count; 0 means no count
  double duration;                  // --duration in seconds; 0 means none
  double interval;                  // --interval (or 1 / --rate) in seconds between reading starts
  uint32_t timeoutMs;               // --timeout; 0: the driver's
  OutputFormat format;              // --format
  const char *output;               // --output; "-" is stdout
  bool append;                      // --append
  const char *plot;                 // --plot; nullptr: no picture
  SummaryForm summary;              // --summary, also the form of the messages
  bool quiet;                       // --quiet: no progress line, no summary
  bool noLock;                      // --no-lock: the instrument is not locked for the run
};

// What the run wrote: every line written counts, the overloads stay out of the statistics.
// Kept by the writer thread, on cache lines of their own.
struct alignas(64) RunStats {
  uint64_t count;      // readings written
  uint64_t lost;       // readings taken but not written (the output failed or was given up)
  uint64_t overloads;  // of them, overloads
  double min, max;     // of the other readings
  double mean;         // their mean
  double m2;           // sum of squared deviations from the running mean (Welford)
  int64_t lastNs;      // nanoseconds from the start to the last reading written
};

extern ReaderOptions options;                 // the parsed command line
extern volatile sig_atomic_t stopRequested;   // SIGINT, SIGTERM, SIGHUP or SIGPIPE came: stop
extern int outputFd;                          // where the lines go
extern bool outputNeedsHeader;                // a CSV header goes first (new or empty output)
extern RunStats stats;                        // the run so far, kept by the writer

// ---- options.cpp
// Parses the command line into options. Returns EXIT_DONE, or EXIT_USAGE after a message;
// *helped is set when --help printed the usage (nothing else to do).
int ParseOptions(int argc, char **argv, bool *helped);

// ---- text.cpp
// Windows-1251 text (the driver's and discovery's) as UTF-8.
std::string Utf8FromCp1251(const char *text);
// Writes the text on stderr as it is.
void Say(const std::string &text);
// Prints "dmm-read: " and the message on stderr, with a line end; with --summary json the
// object {"error": message, "status": null}. A progress line on the terminal is cleared first.
void Complain(const std::string &message);
// The same for a failed driver or VISA call: the message, the driver's text for the status
// and the status in hex ("message: текст (состояние 0x...)", or {"error": "message: текст",
// "status": "0x..."}).
void ComplainStatus(const std::string &message, ViSession vi, ViStatus status);
// Shows the progress line (one line, rewritten in place) on the terminal of stderr.
void ShowProgressLine(const std::string &text);
// Clears the progress line when one is shown.
void ClearProgressLine(void);
// The text as a JSON string, quotes included.
std::string JsonString(const std::string &text);
// A number in the C locale: the shortest form that reads back as the same value.
std::string NumberText(double value);
// A number in the C locale with at most `digits` significant digits.
std::string ShortNumberText(double value, int digits);
// A number in the C locale with that many decimals.
std::string FixedNumberText(double value, int decimals);
// Readings per second in the C locale: six digits, whole numbers from 100000 on.
std::string RateText(double perSecond);

// ---- instruments.cpp
// --list: prints the supported multimeters discovery finds. Returns an exit code.
int ListInstruments(void);
// Copies the descriptor of the only supported multimeter into desc. Returns an exit code:
// EXIT_INSTRUMENT when none is found, EXIT_USAGE (with the list) when there are several.
int ChooseInstrument(char desc[32]);

// ---- session.cpp
// Opens the instrument as the panel does (identity query and reset) into vi and sends the
// settings of the command line. Returns an exit code; on failure no session stays open.
int OpenInstrument(const char *desc);
// Closes the session, when there is one.
void CloseInstrument(void);

// ---- output.cpp
// Opens /dev/null on each of the descriptors 0 to 2 that is closed, so that no file of the
// run takes one of them; a closed stdout is remembered.
void GuardStandardFds(void);
// Opens the output of the command line (a new file, a file of the same format to append
// to, or stdout), and refuses a VISA trace into it. Returns an exit code after a message.
int OpenOutput(void);
// Removes the output file again when this run created it and no run took place.
void DiscardOutput(void);
// Closes the output file after the run, removing it when this run created it and wrote no
// line. Returns an exit code after a message.
int CloseOutput(void);

// ---- lines.cpp
// Sets the UTC of the run's start (ns) that the lines' times count from.
void StartLines(int64_t utcNs);
// Formats the line of one reading at p, in the format of the command line; returns its end.
// A line takes at most 160 bytes.
char *FormatLine(char *p, int64_t ns, double value, bool overload);

// ---- the clocks
// The clock's time in nanoseconds.
inline int64_t Now(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}
// The time of a reading as cheaply as the machine gives it: the processor's time stamp
// counter where there is one (a few nanoseconds, where the clock takes some twenty, which a
// reading at full speed would feel), else the monotonic clock. The writer turns counts
// into the monotonic clock's time between two clock reads around each chunk.
inline int64_t Ticks(void) {
#if defined(__x86_64__)
  return int64_t(__rdtsc());
#else
  return Now(CLOCK_MONOTONIC);
#endif
}

// ---- writer.cpp
// Starts the writer thread, which formats and writes the lines, keeps the statistics and
// the points of the plot, and shows the progress. startUtcNs: UTC of the start, startNs
// the monotonic clock's, in ns.
void StartWriter(int64_t startUtcNs, int64_t startNs);
// Hands one reading to the writer: its Ticks(), value, overload flag. Returns false
// once a write of the output has failed, or a stop came while the writer took nothing
// (looked at when a chunk is handed over).
bool PutReading(int64_t ticks, double value, int32_t overload);
// True once a write of the output has failed.
bool WriterFailed(void);
// Writes what is left, stops the writer and clears the progress line; after a stop, an
// output that takes nothing for 0.5 s is given up. Sets stats.lost. Returns an exit code
// (EXIT_INSTRUMENT after a message when the output could not be written; a closed pipe is
// no failure).
int StopWriter(void);

// ---- summary.cpp
// Adds a reading to the statistics.
void CountReading(int64_t ns, double value, int32_t overload);
// Prints the summary of the run on stderr.
void PrintSummary(void);

// ---- run.cpp
// Makes SIGINT, SIGTERM, SIGHUP and SIGPIPE request the stop.
void CatchStops(void);
// Takes the readings and hands them to the writer; returns an exit code. The summary is
// printed before it returns.
int TakeReadings(void);

// ---- plot_file.cpp
// Prepares the picture file of --plot (its temporary beside it). Returns an exit code.
int PreparePlot(void);
// Draws the trend picture of the run into the file of --plot. Returns an exit code.
int FinishPlot(void);
// Removes the temporary picture file of a run that did not take place.
void DiscardPlot(void);
// Keeps a point of the plot (seconds from the start, value); overloads are not drawn.
void KeepPlotPoint(double seconds, double value);
