package main

import (
	"fmt"
	"net/http"
	"net/http/httputil"
	"os"
	_ "embed"
	. "strings"
	jsonx "encoding/json"
)

var os = struct{ Args []string }{} // a top-level declaration shadows the import everywhere

func main() {
	fmt.Println(http.Get)
	c := http.Client{}
	_ = c
	_ = httputil.NewSingleHostReverseProxy
	_ = os.Args
	_ = jsonx.Marshal
	_ = ToUpper("x")
}

func param(http int, fmt string) {
	_ = http
	_ = fmt
	_ = httputil.DumpRequestOut
}

func local() {
	http := &http.Client{} // the right side still names the package
	_ = http.Do
	{
		fmt := fmt.Sprintf("%d", 1)
		_ = fmt
	}
	_ = fmt.Sprint
	switch fmt := interface{}(1).(type) {
	case fmt.Stringer:
		_ = fmt
	}
	for fmt := range []int{} {
		_ = fmt
	}
	f := func(httputil int) { _ = httputil }
	_ = f
	_ = struct {
		fmt string
		x   fmt.Stringer
	}{fmt: "x"}
}

func generic[fmt any](x fmt) { _ = x }

func (r *T[http]) method() { _ = http.Get }

type T[P any] struct{}
