module goparse_oracle

go 1.19
