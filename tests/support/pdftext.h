#pragma once
// The text of a PDF as a reader gets it back (pdftotext, from poppler-utils).
#include <QString>

// What pdftotext reads from the PDF at `path`, spaces and line breaks left out; "" when it
// cannot run.
QString pdfText(const QString& path);
// `text` as pdfText compares it: without spaces and line breaks.
QString withoutSpaces(QString text);
