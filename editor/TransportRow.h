#pragma once
// The main window's first row: file name, end beat, tempo, offset, volume, the play position
// with its buttons, the cue, the frame rate, the analysed block size and the analyser's input.

#include <string>

namespace velloran {

class Demo;
class Transport;

void drawTransportRow(std::string& projectFileName, Demo& demo, Transport& transport);

}  // namespace velloran
