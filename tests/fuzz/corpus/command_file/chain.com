! run the chain
RawGather run01 out.sum
  VanLevel   ! comment

exit
not run
