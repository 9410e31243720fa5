package p

import "fmt"

//line other.go:100
func moved() { _ = fmt.Sprint }

/*line :7:3*/ func alsoMoved() { _ = fmt.Sprint }
//line notadirective
	//line x:0 (not at the start of a line: a comment)
