module intent_sources_oracle

go 1.19
