#pragma once

#include <QList>
#include <QString>

#include <functional>

// Scripted answers for dialogs that would run a modal loop. A dialog asks
// take() first: with an answer queued (or the script armed) it records its
// title and text, takes the answer and is not shown. Tests queue answers and
// arm the script, so an unexpected dialog reports instead of blocking; the
// program does neither, and its dialogs show.
template <typename Answer> class AnswerScript {
public:
    struct Question {
        QString title;
        QString text;
        QString detail; // what else the dialog was given, such as a file filter
    };
    using Unscripted = std::function<void(const Question&)>;

    void setNextAnswer(const Answer& answer) { setNextAnswer(answer, nullptr); }
    // The same; meanwhile runs as the dialog asks, before it takes the answer:
    // what reaches the program while the dialog's loop would run.
    void setNextAnswer(const Answer& answer, std::function<void()> meanwhile)
    {
        m_answers.append(answer);
        m_meanwhile.append(std::move(meanwhile));
    }

    // From now on a dialog without a queued answer gets fallback and is reported.
    void arm(const Answer& fallback, Unscripted report)
    {
        m_armed = true;
        m_fallback = fallback;
        m_report = std::move(report);
    }

    // While suspended, dialogs without a queued answer show again: tests of
    // the dialogs themselves.
    void suspend(bool on) { m_suspended = on; }

    bool take(const QString& title, const QString& text, Answer& answer, const QString& detail = QString())
    {
        if (m_answers.isEmpty() && (!m_armed || m_suspended))
            return false;
        m_asked.append(Question{title, text, detail});
        if (!m_answers.isEmpty()) {
            answer = m_answers.takeFirst();
            if (const std::function<void()> meanwhile = m_meanwhile.takeFirst())
                meanwhile();
            return true;
        }
        answer = m_fallback;
        if (m_report)
            m_report(m_asked.last());
        return true;
    }

    const QList<Question>& asked() const { return m_asked; }
    int pendingAnswers() const { return m_answers.size(); }
    // Forgets the queued answers and the questions asked; the arming stays.
    void clear()
    {
        m_answers.clear();
        m_meanwhile.clear();
        m_asked.clear();
    }

private:
    QList<Answer> m_answers;
    QList<std::function<void()>> m_meanwhile;
    QList<Question> m_asked;
    bool m_armed = false;
    bool m_suspended = false;
    Answer m_fallback{};
    Unscripted m_report;
};
