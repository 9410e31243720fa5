// goparse_oracle FILE...: parses each Go file with go/parser and prints "== FILE" followed by the lines that
// src/goparse/tool/dump.h describes, so that our parser's dump can be compared line by line. With "-" as the
// only argument, reads the file names from standard input, one a line. Positions are the file's own lines
// (line directives not applied).
package main

import (
	"bufio"
	"fmt"
	"go/ast"
	"go/parser"
	"go/token"
	"os"
	"sort"
	"strconv"
	"strings"
)

func pos(fset *token.FileSet, p token.Pos) string {
	q := fset.PositionFor(p, false)
	return fmt.Sprintf("%d:%d", q.Line, q.Column)
}

func localName(s *ast.ImportSpec) string {
	if s.Name != nil {
		return s.Name.Name
	}
	p, _ := strconv.Unquote(s.Path.Value)
	if i := strings.LastIndex(p, "/"); i >= 0 {
		return p[i+1:]
	}
	return p
}

func dump(w *bufio.Writer, path string) {
	fmt.Fprintf(w, "== %s\n", path)
	src, err := os.ReadFile(path)
	if err != nil {
		fmt.Fprintf(w, "error 0:0: %v\n", err)
		return
	}
	fset := token.NewFileSet()
	f, err := parser.ParseFile(fset, path, src, 0)
	if err != nil {
		msg := strings.ReplaceAll(err.Error(), "\n", " ")
		fmt.Fprintf(w, "error 0:0: %s\n", msg)
		return
	}
	fmt.Fprintf(w, "ok\npackage %s %s\n", f.Name.Name, pos(fset, f.Name.Pos()))
	names := map[string]bool{}
	for _, s := range f.Imports {
		p, _ := strconv.Unquote(s.Path.Value)
		name := "-"
		if s.Name != nil {
			name = s.Name.Name
		}
		fmt.Fprintf(w, "import %s %s %s-%s\n", name, strconv.Quote(p), pos(fset, s.Path.Pos()), pos(fset, s.Path.End()))
		if n := localName(s); n != "_" && n != "." {
			names[n] = true
		}
	}
	for _, d := range f.Decls {
		fd, ok := d.(*ast.FuncDecl)
		if !ok {
			continue
		}
		recv := "-"
		if fd.Recv != nil {
			recv = "?"
			if len(fd.Recv.List) > 0 {
				t := fd.Recv.List[0].Type
				for {
					if s, ok := t.(*ast.StarExpr); ok {
						t = s.X
					} else if p, ok := t.(*ast.ParenExpr); ok {
						t = p.X
					} else {
						break
					}
				}
				switch x := t.(type) {
				case *ast.IndexExpr:
					t = x.X
				case *ast.IndexListExpr:
					t = x.X
				}
				if id, ok := t.(*ast.Ident); ok {
					recv = id.Name
				}
			}
		}
		fmt.Fprintf(w, "func %s %s %s-%s\n", recv, fd.Name.Name, pos(fset, fd.Pos()), pos(fset, fd.End()))
	}
	unresolved := map[*ast.Ident]bool{}
	for _, id := range f.Unresolved {
		unresolved[id] = true
	}
	var sels []*ast.SelectorExpr
	ast.Inspect(f, func(n ast.Node) bool {
		if s, ok := n.(*ast.SelectorExpr); ok {
			if id, ok := s.X.(*ast.Ident); ok && unresolved[id] && names[id.Name] {
				sels = append(sels, s)
			}
		}
		return true
	})
	sort.SliceStable(sels, func(i, j int) bool { return sels[i].Pos() < sels[j].Pos() })
	for _, s := range sels {
		fmt.Fprintf(w, "sel %s.%s %s-%s\n", s.X.(*ast.Ident).Name, s.Sel.Name, pos(fset, s.Pos()), pos(fset, s.End()))
	}
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	if len(os.Args) == 2 && os.Args[1] == "-" {
		sc := bufio.NewScanner(os.Stdin)
		for sc.Scan() {
			dump(w, sc.Text())
		}
		return
	}
	for _, p := range os.Args[1:] {
		dump(w, p)
	}
}
