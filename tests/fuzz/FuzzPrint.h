// The print at the end of a layout's whole path, where slow inputs are looked for (FuzzDocument).
// Only that configuration and the test configuration build it: the sanitized fuzz round never
// prints, and would compile the printing library for nothing.
#pragma once

class CLxDoc;

class FuzzPrint {
public:
    // What the program sets up before it prints; once per process.
    static void Prepare();
    // Prints every record to a PDF file in the scratch folder, with the pages the layout's
    // printer describes at its resolution; nothing without a printer.
    static void Print(CLxDoc& doc);
};
