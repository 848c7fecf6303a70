/*
 * Lets a function return either its value or the reason there is none. Both constructors convert
 * implicitly, so a plain return of a T or of an Error is enough; the caller tests the result and
 * then reads the value or the error. The void form has no value to test for and keeps a flag
 * instead.
 */
#pragma once

#include <optional>
#include <utility>

#include <QString>

// What went wrong, for callers that need more than a plain bool.
enum class ErrorKind {
    None,
    NotFound,
    AccessDenied,
    InvalidInput,
    StartFailed,
    ProcessFailed,
    IoFailed,
    NetworkFailed,
    VerifyFailed,
    Cancelled,
};

struct Error
{
    ErrorKind kind = ErrorKind::None;
    QString message;
};

// A value or an error, in the shape of std::expected.
template<typename T>
class [[nodiscard]] Result
{
public:
    Result(T value)
        : m_value(std::move(value))
    { }
    Result(Error error)
        : m_error(std::move(error))
    { }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    // Call only when ok() holds: dereferencing an empty optional is undefined behaviour.
    const T &value() const { return *m_value; }
    T &value() { return *m_value; }
    const T &operator*() const { return *m_value; }
    const T *operator->() const { return &*m_value; }
    T value_or(T fallback) const & { return m_value ? *m_value : std::move(fallback); }
    T value_or(T fallback) && { return m_value ? std::move(*m_value) : std::move(fallback); }
    // After success this is a default Error: kind None, empty message.
    const Error &error() const { return m_error; }

private:
    std::optional<T> m_value;
    Error m_error;
};

template<>
class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Error error)
        : m_error(std::move(error))
        , m_ok(false)
    { }

    bool ok() const { return m_ok; }
    explicit operator bool() const { return ok(); }
    const Error &error() const { return m_error; }

private:
    Error m_error;
    bool m_ok = true;
};
