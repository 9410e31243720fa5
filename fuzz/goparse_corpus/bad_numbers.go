package p

var x = 0x1.0
var y = 08
