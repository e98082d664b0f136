#pragma once

#include <fstream>
#include <string>
#include <vector>

// The recorded traffic of one client of the real server: "seconds<TAB>recv|send<TAB>text".
struct LogLine {
  double seconds = 0;
  bool received = false;
  std::string text;
};

// A recording's directory under the recorded data, e.g. "tour".
inline std::string RecordingPath(const std::string &recording) {
  return std::string(QUORVEX_TEST_DATA) + "/rcssserver-19/" + recording;
}

inline std::string RecordedLogPath(const std::string &name, const std::string &recording = "tour") {
  return RecordingPath(recording) + "/" + name + ".log";
}

// Every line of the named log (e.g. "Quorvex_1"); empty when the file is missing.
inline std::vector<LogLine> ReadRecordedLog(const std::string &name,
                                            const std::string &recording = "tour") {
  std::vector<LogLine> lines;
  std::ifstream log(RecordedLogPath(name, recording));
  for (std::string line; std::getline(log, line);) {
    const std::size_t first_tab = line.find('\t');
    const std::size_t second_tab = line.find('\t', first_tab + 1);
    if (first_tab == std::string::npos || second_tab == std::string::npos) continue;
    lines.push_back({std::stod(line.substr(0, first_tab)),
                     line.compare(first_tab + 1, 4, "recv") == 0, line.substr(second_tab + 1)});
  }
  return lines;
}

// The texts the client received, in order.
inline std::vector<std::string> ReceivedTexts(const std::string &name) {
  std::vector<std::string> texts;
  for (const LogLine &line : ReadRecordedLog(name))
    if (line.received) texts.push_back(line.text);
  return texts;
}

// The names of the six recorded clients.
inline const std::vector<std::string> &RecordedClients() {
  static const std::vector<std::string> names = {"Quorvex_1", "Quorvex_2", "Quorvex_3",
                                                 "Rival_1",   "Rival_2",   "Rival_3"};
  return names;
}
