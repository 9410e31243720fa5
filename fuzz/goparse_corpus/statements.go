// Package statements uses every statement form.
package statements

import (
	"context"
	"errors"
	"sync"
)

const (
	a = iota
	b
	c int = 3
)

var (
	x, y = 1, 2
	z    int
	mu   sync.Mutex
)

type (
	S struct {
		sync.Mutex
		*errors.E
		n   int `json:"n"`
		f   func(int) (int, error)
		ch  <-chan chan<- int
		arr [2][]map[string]interface{ M() }
	}
	I interface {
		M()
		N(a, b int) error
		context.Context
	}
)

func f(ctx context.Context) (err error) {
	defer mu.Unlock()
	go func() {}()
	ch := make(chan int, 1)
	select {
	case v, ok := <-ch:
		_, _ = v, ok
	case ch <- 1:
	default:
	}
L:
	for i := 0; i < 10; i++ {
		switch {
		case i > 5:
			break L
		case i == 2:
			continue L
		default:
			fallthrough
		case false:
		}
		if err := ctx.Err(); err != nil {
			return errors.Join(err)
		} else if i%2 == 0 {
			goto L
		} else {
			x++
		}
	}
	for range ch {
	}
	var s []int
	_ = s[1:2:3]
	_ = s[:]
	_ = 0x1p-2 + 1e3 + .5i + 0b1010 + 0o17 + 017 + 1_000 + 'a' + '\x00' + '\u00e9'
	_ = "\a\b\f\n\r\t\v\\\"" + `raw
string`
	p := &struct{ x int }{x: 1}
	p.x <<= 2
	*&p.x &^= 1
	_ = <-ch
	_ = [...]int{1, 2}
	_ = map[string]int{"a": 1}
	_ = func(...int) {}
	return context.Canceled
}
