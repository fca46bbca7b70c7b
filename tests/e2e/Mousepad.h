#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>

class QProcess;

// mousepad, the editor the end-to-end tests type in, as they start it.
namespace Mousepad {

// The test's environment with mousepad's settings in memory: a killed or stopped mousepad leaves no
// session to restore for the next one.
QProcessEnvironment environment();

// Started on the file at path, written with the text first, the options before it; what it reports goes to
// the test's output. Null, and why in the test's output, when the file could not be written or it did not
// start.
std::unique_ptr<QProcess> open(const QString& path, const QString& text, const QStringList& options = {});

} // namespace Mousepad
