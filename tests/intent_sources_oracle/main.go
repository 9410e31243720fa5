// intent_sources_oracle: the Go source observations of the intent map worked out with go/parser, for comparison
// with our reader line by line. Reads relative file paths from standard input, one a line, resolved against the
// working directory, and prints for each "== PATH" and then either "omission go_parse_error" (the file does not
// parse) or one line per observation, in the reader's order:
//
//	KIND<TAB>NAME<TAB>STATE<TAB>BASIS<TAB>START<TAB>END<TAB>KEY=VALUE;KEY=VALUE
//
// A capability line carries the name "*": the import implies whatever capabilities the catalogue gives its path
// (the comparison expands it through the catalogue, which is not this program's concern). Lines are the file's
// own lines: line directives are not applied.
package main

import (
	"bufio"
	"fmt"
	"go/ast"
	"go/parser"
	"go/token"
	"os"
	"path"
	"strconv"
	"strings"
)

var httpClientSymbols = map[string]bool{"Client": true, "DefaultClient": true, "Get": true, "Head": true,
	"Post": true, "PostForm": true, "Transport": true, "DefaultTransport": true, "RoundTripper": true}
var httputilClientSymbols = map[string]bool{"ReverseProxy": true, "NewSingleHostReverseProxy": true,
	"DumpRequestOut": true, "ClientConn": true, "NewClientConn": true, "NewProxyClientConn": true}

func evidenceScope(p string) string {
	lower := strings.ToLower(p)
	for _, seg := range strings.Split(strings.Trim(lower, "/"), "/") {
		if seg == "test" || seg == "tests" || seg == "__tests__" {
			return "test_path_convention"
		}
	}
	if strings.HasSuffix(path.Base(lower), "_test.go") {
		return "test_path_convention"
	}
	return "non_test_path_convention"
}

func binaryName(p string) string {
	if d := path.Dir(p); d != "." {
		return path.Base(d)
	}
	return strings.TrimSuffix(path.Base(p), ".go")
}

// symbolUse: the line of the first selector local.S in the tree whose identifier resolves to nothing in the file
// and whose S is in symbols; 0 when none.
func symbolUse(fset *token.FileSet, f *ast.File, local string, symbols map[string]bool) int {
	if local == "_" || local == "." {
		return 0
	}
	line := 0
	ast.Inspect(f, func(n ast.Node) bool {
		if line != 0 {
			return false
		}
		if s, ok := n.(*ast.SelectorExpr); ok {
			if id, ok := s.X.(*ast.Ident); ok && id.Name == local && id.Obj == nil && symbols[s.Sel.Name] {
				line = fset.PositionFor(id.Pos(), false).Line
				return false
			}
		}
		return true
	})
	return line
}

func emit(w *bufio.Writer, kind, name, state, basis string, line int, props string) {
	fmt.Fprintf(w, "%s\t%s\t%s\t%s\t%d\t%d\t%s\n", kind, name, state, basis, line, line, props)
}

func observe(w *bufio.Writer, p string) {
	fmt.Fprintf(w, "== %s\n", p)
	src, err := os.ReadFile(p)
	if err != nil {
		fmt.Fprintf(w, "unreadable\n")
		return
	}
	fset := token.NewFileSet()
	f, err := parser.ParseFile(fset, p, src, 0)
	if err != nil {
		fmt.Fprintf(w, "omission go_parse_error\n")
		return
	}
	if f.Name.Name == "main" {
		for _, d := range f.Decls {
			if fd, ok := d.(*ast.FuncDecl); ok && fd.Recv == nil && fd.Name.Name == "main" {
				emit(w, "interface", binaryName(p), "declared", "code_syntax", fset.PositionFor(fd.Pos(), false).Line,
					"interface_kind=binary;package=main")
				break
			}
		}
	}
	scope := evidenceScope(p)
	for _, s := range f.Imports {
		ip, err := strconv.Unquote(s.Path.Value)
		if err != nil || ip == "" {
			continue
		}
		at := s.Path.Pos()
		if s.Name != nil {
			at = s.Name.Pos()
		}
		line := fset.PositionFor(at, false).Line
		emit(w, "import", ip, "observed", "code_syntax", line, "")
		local := ""
		if s.Name != nil {
			local = s.Name.Name
		}
		basis, use := "imported", line
		switch {
		case ip == "net/http":
			if local == "" {
				local = "http"
			}
			basis, use = "code_syntax", symbolUse(fset, f, local, httpClientSymbols)
		case ip == "net/http/httputil":
			if local == "" {
				local = "httputil"
			}
			basis, use = "code_syntax", symbolUse(fset, f, local, httputilClientSymbols)
		case ip == "net/http/cookiejar" || ip == "net/http/httptrace":
		case strings.HasPrefix(ip, "net/http/"):
			use = 0
		}
		if use != 0 {
			emit(w, "capability", "*", "observed", basis, use, "evidence_scope="+scope+";import="+ip)
		}
	}
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	sc := bufio.NewScanner(os.Stdin)
	for sc.Scan() {
		observe(w, sc.Text())
	}
}
