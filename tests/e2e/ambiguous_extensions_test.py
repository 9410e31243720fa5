"""`tovrik FILE` on one small file of each of ten extensions that several languages share names the file's
language: the extension alone does not decide it, so the content heuristics or the classifier must (the
MATLAB script and the Apex class match no heuristic and are the classifier's)."""

import os
import subprocess
import tempfile
import unittest

BIN = os.environ.get("TOVRIK_BIN", "")

# (file name, content, language). Each file is small, plain code of its language, written for this test.
CASES = [
    ("damped.m", """\
x = linspace(0, 2*pi, 200);
y = sin(3*x) .* exp(-x/2);
[peak, at] = max(abs(y));
disp(['largest swing ', num2str(peak), ' at x = ', num2str(x(at))]);
plot(x, y, 'LineWidth', 2);
xlabel('x'); ylabel('y');
title('Damped sine');
grid on;
""", "MATLAB"),
    ("family.pl", """\
% Who descends from whom.
parent(ada, bert).
parent(bert, carla).
parent(carla, dirk).

ancestor(X, Y) :- parent(X, Y).
ancestor(X, Y) :- parent(X, Z), ancestor(Z, Y).

count_descendants(X, N) :-
    findall(Y, ancestor(X, Y), Ys),
    length(Ys, N).
""", "Prolog"),
    ("ring_buffer.h", """\
#pragma once

#include <array>
#include <cstddef>

namespace util {

// A fixed-size queue that overwrites its oldest element when full.
template <typename T, std::size_t N>
class RingBuffer {
 public:
  void push(const T& value) {
    items_[(head_ + size_) % N] = value;
    if (size_ < N) ++size_; else head_ = (head_ + 1) % N;
  }
  const T& front() const { return items_[head_]; }
  std::size_t size() const noexcept { return size_; }

 private:
  std::array<T, N> items_{};
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

}  // namespace util
""", "C++"),
    ("shapes.inc", """\
// Shared objects for the garden scenes.
#declare Stone_Texture = texture {
  pigment { granite scale 0.4 color_map { [0 color rgb <0.5, 0.5, 0.45>] [1 color rgb <0.8, 0.8, 0.75>] } }
  finish { phong 0.2 }
}
#macro Pebble(Position, Size)
  sphere { Position, Size scale <1, 0.6, 1> texture { Stone_Texture } }
#end
""", "POV-Ray SDL"),
    ("InvoiceService.cls", """\
public with sharing class InvoiceService {
    public static void markPaid(List<Id> invoiceIds) {
        List<Invoice__c> invoices = [SELECT Id, Status__c FROM Invoice__c WHERE Id IN :invoiceIds];
        for (Invoice__c inv : invoices) {
            inv.Status__c = 'Paid';
        }
        update invoices;
        System.debug(LoggingLevel.INFO, 'Paid ' + invoices.size() + ' invoices');
    }
}
""", "Apex"),
    ("smooth_spectrum.pro", """\
;+
; Smooths a spectrum with a boxcar of the given width.
;-
function smooth_spectrum, flux, width
  compile_opt idl2
  if n_elements(width) eq 0 then width = 5
  result = smooth(flux, width, /edge_truncate)
  return, result
end
""", "IDL"),
    ("audit.sql", """\
CREATE OR REPLACE FUNCTION audit_changes() RETURNS trigger AS $$
BEGIN
    INSERT INTO audit_log (table_name, changed_at, old_row, new_row)
    VALUES (TG_TABLE_NAME, now(), row_to_json(OLD), row_to_json(NEW));
    RETURN NEW;
END;
$$ LANGUAGE plpgsql;

CREATE TRIGGER accounts_audit AFTER UPDATE ON accounts
    FOR EACH ROW EXECUTE FUNCTION audit_changes();
""", "PLpgSQL"),
    ("cart.ts", """\
export interface Item {
  sku: string;
  price: number;
  quantity: number;
}

export class Cart {
  private readonly items: Map<string, Item> = new Map();

  add(item: Item): void {
    const existing = this.items.get(item.sku);
    this.items.set(item.sku, existing ? { ...existing, quantity: existing.quantity + item.quantity } : item);
  }

  total(): number {
    return [...this.items.values()].reduce((sum, i) => sum + i.price * i.quantity, 0);
  }
}
""", "TypeScript"),
    ("app_double.v", """\
Require Import List Arith.
Import ListNotations.

Fixpoint double_all (l : list nat) : list nat :=
  match l with
  | [] => []
  | x :: rest => (2 * x) :: double_all rest
  end.

Lemma double_all_length : forall l, length (double_all l) = length l.
Proof.
  induction l as [| x rest IH]; simpl.
  - reflexivity.
  - rewrite IH. reflexivity.
Qed.
""", "Rocq Prover"),
    ("geometry.fs", """\
module Geometry

type Shape =
    | Circle of radius: float
    | Rectangle of width: float * height: float

let area shape =
    match shape with
    | Circle r -> System.Math.PI * r * r
    | Rectangle (w, h) -> w * h

let totalArea shapes = shapes |> List.sumBy area
""", "F#"),
]


class AmbiguousExtensionTest(unittest.TestCase):
    def test_each_file_names_its_language(self):
        self.assertTrue(BIN, "TOVRIK_BIN is not set")
        with tempfile.TemporaryDirectory() as tmp:
            for name, content, language in CASES:
                with self.subTest(name=name):
                    path = os.path.join(tmp, name)
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(content)
                    proc = subprocess.run([BIN, path], capture_output=True, timeout=60)
                    self.assertEqual(proc.returncode, 0, proc.stderr.decode("utf-8", "replace"))
                    lines = proc.stdout.decode("utf-8", "replace").splitlines()
                    got = [line.split(":", 1)[1].strip() for line in lines if line.strip().startswith("language:")]
                    self.assertEqual(got, [language], proc.stdout.decode("utf-8", "replace"))


if __name__ == "__main__":
    unittest.main()
