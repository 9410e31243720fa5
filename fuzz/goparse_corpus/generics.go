package generics

import (
	"fmt"
	"net/http"
	str "strings"
)

type Number interface {
	~int | ~int64 | ~float64
}

type Pair[K comparable, V any] struct {
	Key   K
	Value V
}

type List[T any] []T

type Tree[T interface{ Less(T) bool }] struct{ left, right *Tree[T] }

type Array [N]int

type PtrSet[P *C, C any] map[P]struct{}

type Alias = Pair[string, int]

func Sum[T Number](xs ...T) (s T) {
	for _, x := range xs {
		s += x
	}
	return
}

func (p *Pair[K, V]) String() string { return fmt.Sprint(p.Key, p.Value) }

func (l List[T]) Len() int { return len(l) }

func Map[F, T any](xs []F, f func(F) T) []T {
	out := make([]T, 0, len(xs))
	for _, x := range xs {
		out = append(out, f(x))
	}
	return out
}

func use() {
	_ = Sum[int](1, 2, 3)
	_ = Map[string, int]([]string{"a"}, func(s string) int { return len(str.TrimSpace(s)) })
	_ = Pair[string, *http.Client]{Key: "k", Value: http.DefaultClient}
	var _ List[Pair[int, fmt.Stringer]]
}
