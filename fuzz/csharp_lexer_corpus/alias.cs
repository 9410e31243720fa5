global using Projects = X;
#if A
$$"""{{{x}}}""" @$"{$"{y}"}" '\''
#endif
