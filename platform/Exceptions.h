#pragma once
// The root of the failures this system raises (configuration load and save, data file, TCP client,
// number conversions). Each unit derives its own kinds. They never cross the event loop: the
// application's handler shows them in a message box.

#include <QString>
#include <stdexcept>

class ZemtError : public std::runtime_error {
public:
    explicit ZemtError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// A file or folder operation of the run-time that failed (a record that cannot be written, a folder
// that cannot be made current).
class EInOutError : public ZemtError {
public:
    using ZemtError::ZemtError;
};
