#pragma once

#include <QString>
#include <QWidget>

class GlobalHotkeys;
class QKeySequenceEdit;
class QToolButton;

// The recorder control of one global-hotkey name: shows its binding, records a new one (the first key
// combination typed while it has focus) and clears it with its button. Every change goes to
// GlobalHotkeys at once, so it takes effect immediately. A combination the hotkey cannot use (a key
// outside the key table, or no Ctrl, Alt or Super with a key other than F1-F20: it would swallow
// ordinary typing everywhere) is refused and the previous binding stays.
class HotkeyRecorder : public QWidget
{
    Q_OBJECT
public:
    explicit HotkeyRecorder(QString name, QWidget* parent = nullptr, GlobalHotkeys* hotkeys = nullptr);
    ~HotkeyRecorder() override;

    QKeySequenceEdit* editor() const { return m_editor; }
    QToolButton* clearButton() const { return m_clear; }

Q_SIGNALS:
    // After a recorded binding was stored, or the binding cleared.
    void bindingChanged();
    // A recorded combination was refused.
    void recordingRefused();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showBinding();
    void takeRecording();
    void record(const QKeySequence& sequence);
    void clear();
    GlobalHotkeys& hotkeys() const;

    const QString m_name;
    GlobalHotkeys* m_hotkeys;
    QKeySequenceEdit* m_editor;
    QToolButton* m_clear;
};
