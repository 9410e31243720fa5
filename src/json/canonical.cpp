/*
 * Writes a JSON value as text by walking it with an explicit stack, so nesting costs heap memory
 * and not call depth. The lambda `open` writes a scalar at once, or writes an opening bracket and
 * pushes a Frame; the loop then starts one child of the top frame per turn and closes the frame
 * when its children run out. Arrays being sorted use the tail of the output as scratch space.
 */
#include "json/canonical.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "json/writer.h"

namespace tovrik::json {

void AppendCanonical(std::string* out, const Value& root, const CanonicalOptions& options) {
  struct Frame {
    const Value* value;
    size_t next = 0;
    std::vector<size_t> order;       // members by name
    size_t mark = 0;                 // sorted arrays: where the element being written starts
    std::vector<std::string> texts;  // sorted arrays: the texts of the elements written so far
  };
  std::vector<Frame> stack;
  auto open = [&](const Value& v) {
    switch (v.kind()) {
      case Value::Kind::kNull: *out += "null"; break;
      case Value::Kind::kBool: *out += v.bool_value() ? "true" : "false"; break;
      case Value::Kind::kNumber:
        if (options.number) {
          *out += options.number(v.number_text());
        } else {
          *out += v.number_text();
        }
        break;
      case Value::Kind::kString: AppendQuoted(out, v.string_value()); break;
      case Value::Kind::kArray:
        *out += '[';
        stack.push_back(Frame{&v, 0, {}, out->size(), {}});
        break;
      case Value::Kind::kObject: {
        *out += '{';
        const auto& members = v.members();
        std::vector<size_t> order(members.size());
        std::iota(order.begin(), order.end(), size_t{0});
        // Indices are sorted, not the members themselves, so the value stays untouched.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return members[a].name < members[b].name; });
        stack.push_back(Frame{&v, 0, std::move(order), 0, {}});
        break;
      }
    }
  };
  open(root);
  while (!stack.empty()) {
    Frame& f = stack.back();
    const Value& v = *f.value;
    const bool sorted = options.sort_elements && v.is_array();
    // By this turn any nested frames have closed, so everything from `mark` on is one element's
    // text. For [3,1,2] the output goes "[3", back to "[", then "[1" and so on, until closing
    // joins the sorted texts as "1,2,3". This must come before the end test below, or the last
    // element would be left out of the sort.
    if (sorted && f.next > 0) {  // the element before is complete: set its text aside
      f.texts.emplace_back(out->substr(f.mark));
      out->resize(f.mark);
    }
    if (f.next == v.size()) {
      if (sorted) {
        std::sort(f.texts.begin(), f.texts.end());
        for (size_t i = 0; i < f.texts.size(); ++i) {
          if (i > 0) *out += ',';
          *out += f.texts[i];
        }
      }
      *out += v.is_array() ? ']' : '}';
      stack.pop_back();
      continue;
    }
    // A sorted array gets its commas at closing; one written here would become part of the next
    // element's text.
    if (f.next > 0 && !sorted) *out += ',';
    const size_t i = f.next++;
    if (v.is_array()) {
      open(v.items()[i]);  // may grow the stack: `f` is not used after this
    } else {
      const Value::Member& m = v.members()[f.order[i]];
      AppendQuoted(out, m.name);
      *out += ':';
      open(m.value);
    }
  }
}

std::string Canonical(const Value& v, const CanonicalOptions& options) {
  std::string out;
  AppendCanonical(&out, v, options);
  return out;
}

}  // namespace tovrik::json
