#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Cuts a byte stream into lines ended by LF, CRLF or CR, as server-sent events define them, across
// pieces cut anywhere. Each byte is scanned once.
class LineSplitter
{
public:
    // Calls onLine(QByteArrayView) for each line completed by this piece, terminator excluded; the view is
    // valid only during the call. Stops and returns false as soon as onLine returns false.
    template <typename OnLine>
    bool feed(QByteArrayView piece, OnLine&& onLine)
    {
        m_buffer.append(piece.data(), piece.size());
        const char* const data = m_buffer.constData();
        const qsizetype size = m_buffer.size();
        qsizetype i = m_scanned;
        if (m_skipLineFeed && i < size) {
            m_skipLineFeed = false;
            if (data[i] == '\n')
                m_start = ++i;
        }
        for (; i < size; ++i) {
            const char c = data[i];
            if (c != '\n' && c != '\r')
                continue;
            const QByteArrayView line(data + m_start, i - m_start);
            if (c == '\r') {
                if (i + 1 < size) {
                    if (data[i + 1] == '\n')
                        ++i;
                } else {
                    m_skipLineFeed = true;
                }
            }
            m_start = i + 1;
            if (!onLine(line)) {
                m_scanned = m_start;
                compact();
                return false;
            }
        }
        m_scanned = size;
        compact();
        return true;
    }

    // The input ended: an unterminated last line counts as a line.
    template <typename OnLine>
    bool finish(OnLine&& onLine)
    {
        const QByteArray rest = m_buffer.mid(m_start);
        m_buffer.clear();
        m_start = m_scanned = 0;
        m_skipLineFeed = false;
        return rest.isEmpty() || onLine(QByteArrayView(rest));
    }

private:
    void compact()
    {
        if (m_start == 0)
            return;
        if (m_start == m_buffer.size() || m_start > 4096) {
            m_buffer.remove(0, m_start);
            m_scanned -= m_start;
            m_start = 0;
        }
    }

    QByteArray m_buffer;
    qsizetype m_start = 0;   // first byte of the current line
    qsizetype m_scanned = 0; // first byte not yet scanned
    bool m_skipLineFeed = false;
};
