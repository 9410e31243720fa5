#include "base/error.h"

#include <exception>
#include <new>

namespace tovrik::base {

struct Error::Rep {
  std::string text;
  Error cause;
  std::shared_ptr<const ErrorDetail> detail;
};

Error Error::cause() const { return rep_ ? rep_->cause : Error(); }
const ErrorDetail* Error::detail() const { return rep_ ? rep_->detail.get() : nullptr; }

const std::string& Error::message() const {
  static const std::string kEmpty;
  return rep_ ? rep_->text : kEmpty;
}

Error Error::Make(std::string text, Error cause, std::shared_ptr<const ErrorDetail> detail) {
  return Error(std::make_shared<const Rep>(Rep{std::move(text), std::move(cause), std::move(detail)}));
}

Error NewError(std::string text) { return Error::Make(std::move(text), Error(), nullptr); }

Error Wrap(const Error& cause, std::string_view context) {
  if (!cause) return Error();
  std::string text;
  text.reserve(context.size() + 2 + cause.message().size());
  text.append(context).append(": ").append(cause.message());
  return Error::Make(std::move(text), cause, nullptr);
}

Error WrapWithText(const Error& cause, std::string text) { return Error::Make(std::move(text), cause, nullptr); }

Error WithDetail(std::string text, std::shared_ptr<const ErrorDetail> detail, Error cause) {
  return Error::Make(std::move(text), std::move(cause), std::move(detail));
}

BadResultAccess::BadResultAccess(const Error& err)
    : std::logic_error("value of a failed result: " + err.message()), err_(err) {}

Error CurrentExceptionError() {
  try {
    throw;
  } catch (const BadResultAccess& e) {
    return WrapWithText(e.error(), e.what());
  } catch (const std::bad_alloc&) {
    return NewError("out of memory");
  } catch (const std::exception& e) {
    return NewError(e.what());
  } catch (...) {
    return NewError("unexpected failure");
  }
}

bool Is(const Error& err, const Error& target) {
  if (!target) return !err;
  for (Error e = err; e; e = e.cause()) {
    if (e.SameAs(target)) return true;
  }
  return false;
}

}  // namespace tovrik::base
