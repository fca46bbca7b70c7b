// Leaves an AT-SPI call running at exit, as the application does when the user's program stops answering:
// reads the title of a GTK field while the program is stopped, gives up after the bound and lets the AT-SPI
// thread go with the call still running. With "answers-late" the program is resumed then, so its answer
// arrives after the caller gave up; with "stays-stopped" it is still stopped at exit and is ended right
// before the leak check, the call still waiting on it.
// Run by tst_AtspiAbandonedCall, which reads its exit status and the leak check's report.
#include "platform/linux/atspi/AtspiAccessibility.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <signal.h>

namespace {

pid_t program = 0;

int failed(const char* why)
{
    std::fprintf(stderr, "FAIL: %s\n", why);
    return 1;
}

// Registered first, so it runs last of the exit handlers, right before the leak check: the program is
// resumed and ended only then.
void endProgram()
{
    if (program <= 0)
        return;
    ::kill(program, SIGCONT);
    ::kill(program, SIGKILL);
}

QString stringOf(const AXAttributeResult& result)
{
    return result.value && result.value->asString() ? *result.value->asString() : QString();
}

AXUIElement focusedField(AtspiAccessibility& accessibility, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const AXAttributeResult focused =
            accessibility.copyAttributeValue(accessibility.createSystemWide(), QStringLiteral("AXFocusedUIElement"));
        if (focused.value && focused.value->asElement()) {
            const AXUIElement field = *focused.value->asElement();
            if (stringOf(accessibility.copyAttributeValue(field, QStringLiteral("AXRole")))
                == QStringLiteral("AXTextField"))
                return field;
        }
        QThread::msleep(50);
    }
    return {};
}

} // namespace

int main(int argc, char* argv[])
{
    std::atexit(endProgram);
    QGuiApplication application(argc, argv);
    const bool answersLate = application.arguments().value(1) == QStringLiteral("answers-late");

    qint64 started = 0;
    if (!QProcess::startDetached(QStringLiteral("zenity"),
                                 {QStringLiteral("--entry"), QStringLiteral("--title=Abandoned call")},
                                 {},
                                 &started))
        return failed("zenity did not start");
    program = static_cast<pid_t>(started);
    {
        AtspiAccessibility patient(AtspiAccessibility::patientWaitBound);
        const AXUIElement field = focusedField(patient, 60000);
        if (!field)
            return failed("no focused field in zenity");
        AtspiAccessibility gui;
        ::kill(program, SIGSTOP);
        if (gui.copyAttributeValue(field, QStringLiteral("AXTitle")).error != AXError::cannotComplete)
            return failed("a stopped program's field answered");
    }
    if (answersLate)
        ::kill(program, SIGCONT);
    return 0;
}
