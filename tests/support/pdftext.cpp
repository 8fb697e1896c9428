/*
 * Extracts a PDF's text with the pdftotext command and strips all whitespace, so tests compare
 * text regardless of line breaks and spacing.
 */
#include "support/pdftext.h"

#include <QProcess>
#include <QRegularExpression>

QString withoutSpaces(QString text) {
    static const QRegularExpression space(QStringLiteral("\\s"), QRegularExpression::UseUnicodePropertiesOption);
    return text.remove(space);
}

QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-raw"), path,
                                          QStringLiteral("-")});
    // Gives an empty string when pdftotext is missing, runs past 60 s or exits with an error.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    return withoutSpaces(QString::fromUtf8(p.readAllStandardOutput()));
}
