@setup 2.5 "a b",c
SCALE '1' '2'
